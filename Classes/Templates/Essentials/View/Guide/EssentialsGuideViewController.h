#pragma once

#include "Platform/UI/ViewController.h"
#include "Templates/Essentials/Records/EssentialsGuide.h"

class EssentialsMediaPageView;
class PulsetideVideoPlayButton;

namespace pt {
class ImageView;
class Label;
} // namespace pt

// A class's or routine's guide: its title, artwork with the video's play button, and body.
// The presenter sets the guide identifier before the screen loads.
class EssentialsGuideViewController : public pt::ViewController
{
    Q_OBJECT

public:
    explicit EssentialsGuideViewController(QObject *parent = nullptr);
    ~EssentialsGuideViewController() override;

    QString guideIdentifier() const { return m_guideIdentifier; }
    void setGuideIdentifier(const QString &identifier) { m_guideIdentifier = identifier; }

    EssentialsMediaPageView *page() const { return m_page; }
    pt::Label *heading() const;
    pt::Label *body() const;
    pt::ImageView *artwork() const;
    PulsetideVideoPlayButton *playButton() const;

    // Plays the guide's video over the whole window; nothing without one.
    void playTapped();

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    QString m_guideIdentifier;
    EssentialsGuidePtr m_guide;
    EssentialsMediaPageView *m_page = nullptr;
};
