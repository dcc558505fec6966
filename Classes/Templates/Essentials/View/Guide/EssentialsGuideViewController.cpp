/*
 * Shows one guide, looked up by the identifier set before the view loads. `loadView` creates the
 * shared media page. `viewDidLoad` fetches the guide, connects the play button and fills the
 * heading, body and media once. `viewWillAppear` fetches the guide again on every appearance and
 * restyles the bar and button, so `m_guide` always holds the latest fetch, and `playTapped` plays
 * that guide's video. The accessors forward to the page and return null before the view has
 * loaded.
 */
#include "Templates/Essentials/View/Guide/EssentialsGuideViewController.h"

#include "Platform/UI/Application.h"
#include "Platform/UI/Label.h"
#include "Services/Brand/BrandService.h"
#include "Templates/Essentials/Services/EssentialsGuideService.h"
#include "Templates/Essentials/View/Guide/EssentialsMediaPageView.h"
#include "Templates/Essentials/View/Guide/EssentialsMediaPresentation.h"
#include "Templates/Essentials/View/Guide/PulsetideVideoPlayButton.h"
#include "Utility/UI/HtmlPageTemplate.h"

EssentialsGuideViewController::EssentialsGuideViewController(QObject *parent)
    : pt::ViewController(parent)
{
    setObjectName(QStringLiteral("EssentialsGuideViewController"));
}

EssentialsGuideViewController::~EssentialsGuideViewController() = default;

pt::Label *EssentialsGuideViewController::heading() const
{
    // Null until `loadView` has created the page.
    return m_page ? m_page->heading() : nullptr;
}

pt::Label *EssentialsGuideViewController::body() const
{
    return m_page ? m_page->body() : nullptr;
}

pt::ImageView *EssentialsGuideViewController::artwork() const
{
    return m_page ? m_page->artwork() : nullptr;
}

PulsetideVideoPlayButton *EssentialsGuideViewController::playButton() const
{
    return m_page ? m_page->playButton() : nullptr;
}

void EssentialsGuideViewController::loadView()
{
    m_page = new EssentialsMediaPageView;
    setView(m_page);
}

void EssentialsGuideViewController::viewDidLoad()
{
    // This relies on `loadView` having already set `m_page`. An unknown identifier leaves
    // `m_guide` null, and each step below then falls back to empty text or empty URLs.
    m_guide = EssentialsGuideService::shared().guideWithIdentifier(m_guideIdentifier);
    connect(m_page->playButton(), &pt::Button::tapped, this,
            &EssentialsGuideViewController::playTapped);
    const QString title = m_guide ? m_guide->title() : QString();
    // An empty title leaves the heading untouched instead of giving it empty styled text.
    if (!title.isEmpty())
        m_page->heading()->setAttributedText(EssentialsMediaPresentation::headingText(title));
    // The body keeps its paragraphs, lists and pictures.
    m_page->body()->setDocumentBuild(
        HtmlPageTemplate::documentBuild(m_guide ? m_guide->body() : QString(),
                                        QStringLiteral("guide %1").arg(m_guideIdentifier)));
    // With no guide both URLs are empty, so `showMedia` hides the play button and the artwork area
    // takes its fixed height.
    m_page->showMedia(m_guide ? m_guide->artworkURL() : QUrl(),
                      m_guide ? m_guide->videoURL() : QUrl());
}

void EssentialsGuideViewController::viewWillAppear(bool animated)
{
    // The guide is fetched again so that styling and playback follow its current record; the
    // heading and body keep what was set at load.
    m_guide = EssentialsGuideService::shared().guideWithIdentifier(m_guideIdentifier);
    EssentialsMediaPresentation::styleForAppearance(this, m_page, animated,
                                                    m_guide ? m_guide->artworkURL() : QUrl());
}

void EssentialsGuideViewController::playTapped()
{
    // With no guide, nothing happens; `playVideo` also ignores links that are not web links.
    if (m_guide)
        EssentialsMediaPresentation::playVideo(m_guide->videoURL());
}
