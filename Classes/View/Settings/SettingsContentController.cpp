#include "View/Settings/SettingsContentController.h"

#include "Platform/UI/Accessibility/Accessibility.h"
#include "Services/Brand/BrandService.h"
#include "Utility/UI/HtmlPageTemplate.h"

#include <QTextBrowser>

namespace {

// A browser whose page starts below the bars that lie over it.
class ContentBrowser : public QTextBrowser
{
public:
    using QTextBrowser::QTextBrowser;
    using QTextBrowser::setViewportMargins;
};

} // namespace

SettingsContentController::SettingsContentController(const QString &title, const QString &content,
                                                     QObject *parent)
    : pt::ViewController(parent), m_content(content)
{
    setObjectName(QStringLiteral("SettingsContentController"));
    setTitle(title);
}

void SettingsContentController::viewDidLoad()
{
    m_webView = new ContentBrowser(view());
    m_webView->setObjectName(QStringLiteral("webView"));
    // A screen reader reads the page's text; the page is named by its title.
    pt::Accessibility::setLabel(m_webView, title());
    m_webView->setFrameShape(QFrame::NoFrame);
    m_webView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_webView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A link would make the browser load its target; the page's links stay text.
    m_webView->setOpenLinks(false);
    m_webView->setOpenExternalLinks(false);
    m_webView->show();
}

void SettingsContentController::showPage()
{
    // The browser lays its document out again whenever its width changes, so the page comes
    // once the browser has the width it is shown at.
    std::unique_ptr<QTextDocument> document = HtmlPageTemplate::document(m_content, title());
    document->setDocumentMargin(8); // a page's body margin
    document->setParent(m_webView);
    m_webView->setDocument(document.release());
    m_pageShown = true;
}

void SettingsContentController::viewWillAppear(bool animated)
{
    BrandService::shared().themeNavigationAnimated(navigationController(), animated);
    QPalette palette = m_webView->palette();
    palette.setColor(QPalette::Base, Qt::white);
    m_webView->setPalette(palette);
}

void SettingsContentController::viewWillLayoutSubviews()
{
    m_webView->setGeometry(view()->rect());
    static_cast<ContentBrowser *>(m_webView)->setViewportMargins(
        0, qRound(topLayoutGuideLength()), 0, qRound(bottomLayoutGuideLength()));
    if (!m_pageShown)
        showPage();
}
