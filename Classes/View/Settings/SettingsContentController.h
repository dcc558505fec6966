#pragma once

#include "Platform/UI/ViewController.h"

class QTextBrowser;

// A page of the bundle ("privacy", "terms") in the HTML page template. The page is shown
// through a document that loads nothing and runs nothing, and its links lead nowhere.
class SettingsContentController : public pt::ViewController
{
    Q_OBJECT

public:
    SettingsContentController(const QString &title, const QString &content,
                              QObject *parent = nullptr);

    QString content() const { return m_content; }
    QTextBrowser *webView() const { return m_webView; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillLayoutSubviews() override;

private:
    void showPage();

    const QString m_content;
    bool m_pageShown = false;
    QTextBrowser *m_webView = nullptr; // the view owns it
};
