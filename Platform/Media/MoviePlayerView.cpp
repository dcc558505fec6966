#include "Platform/Media/MoviePlayerView.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QVBoxLayout>
#include <QVideoFrame>
#include <QVideoSink>

namespace pt {

// The picture: the player's frames painted into the widget itself, kept in proportion on
// black. (QVideoWidget draws through a native window of its own, which covers controls laid
// on it, stays black inside some window hierarchies and cannot be grabbed.)
class VideoSurface : public QWidget
{
public:
    VideoSurface(QVideoSink *sink, QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("video"));
        setAttribute(Qt::WA_OpaquePaintEvent);
        QObject::connect(sink, &QVideoSink::videoFrameChanged, this,
                         [this](const QVideoFrame &frame) {
                             m_frame = frame;
                             update();
                         });
    }

    bool hasFrame() const { return m_frame.isValid(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
        if (!m_frame.isValid())
            return;
        QVideoFrame::PaintOptions options;
        options.backgroundColor = Qt::black;
        options.aspectRatioMode = Qt::KeepAspectRatio;
        m_frame.paint(&painter, rect(), options);
    }

private:
    QVideoFrame m_frame;
};

namespace {

// A click anywhere on the bar moves the handle there (and a drag goes on from there), as on a
// platform player; the stock slider only steps a page towards the click.
class Scrubber : public QSlider
{
public:
    explicit Scrubber(QWidget *parent) : QSlider(Qt::Horizontal, parent) {}

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && maximum() > minimum()) {
            QStyleOptionSlider option;
            initStyleOption(&option);
            const QRect groove =
                style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
            const QRect handle =
                style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
            const int span = groove.width() - handle.width();
            const int x = int(event->position().x()) - groove.x() - handle.width() / 2;
            setSliderPosition(
                QStyle::sliderValueFromPosition(minimum(), maximum(), x, std::max(span, 1)));
            triggerAction(SliderMove);
        }
        QSlider::mousePressEvent(event);
    }
};

const QString kButtonStyle = QStringLiteral(
    "QPushButton { color: white; background: rgba(255,255,255,30); border: 1px solid "
    "rgba(255,255,255,120); border-radius: 4px; padding: 4px 10px; }");

const QString kScrubberStyle =
    QStringLiteral("QSlider::groove:horizontal { height: 3px; background: rgba(255,255,255,90); }"
                   "QSlider::sub-page:horizontal { background: white; }"
                   "QSlider::handle:horizontal { background: white; width: 14px; margin: -6px 0; "
                   "border-radius: 7px; }"
                   "QSlider::groove:horizontal:disabled { background: rgba(255,255,255,40); }"
                   "QSlider::sub-page:horizontal:disabled { background: rgba(255,255,255,90); }"
                   "QSlider::handle:horizontal:disabled { background: rgba(255,255,255,90); }");

QLabel *whiteLabel(QWidget *parent, const QString &name, int pixelSize, bool bold = false)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: white;"));
    return label;
}

} // namespace

MoviePlayerView::MoviePlayerView(QVideoSink *sink, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("moviePlayer"));
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setFocusPolicy(Qt::StrongFocus);

    m_video = new VideoSurface(sink, this);
    m_messageBox = new QWidget(m_video);
    m_messageBox->setObjectName(QStringLiteral("end"));
    m_message = whiteLabel(m_messageBox, QStringLiteral("message"), 17, true);
    m_detail = whiteLabel(m_messageBox, QStringLiteral("detail"), 13);
    m_detail->setStyleSheet(QStringLiteral("color: rgba(255,255,255,180);"));
    for (QLabel *label : {m_message, m_detail}) {
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
    }
    auto *messageLayout = new QVBoxLayout(m_messageBox);
    messageLayout->setContentsMargins(20, 0, 20, 0);
    messageLayout->addWidget(m_message);
    messageLayout->addWidget(m_detail);
    auto *videoLayout = new QVBoxLayout(m_video);
    videoLayout->addStretch();
    videoLayout->addWidget(m_messageBox);
    videoLayout->addStretch();
    m_messageBox->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeTopBar());
    layout->addWidget(m_video, 1);
    layout->addWidget(makeBottomBar());
    showTimes();
}

QWidget *MoviePlayerView::makeTopBar()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("controls"));
    bar->setFixedHeight(44);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(10, 6, 10, 6);
    m_done = new QPushButton(tr("Done"), bar);
    m_done->setObjectName(QStringLiteral("done"));
    m_playPause = new QPushButton(tr("Play"), bar);
    m_playPause->setObjectName(QStringLiteral("playPause"));
    for (QPushButton *button : {m_done, m_playPause}) {
        button->setStyleSheet(kButtonStyle);
        button->setFocusPolicy(Qt::NoFocus);
    }
    barLayout->addWidget(m_done);
    barLayout->addStretch();
    barLayout->addWidget(m_playPause);
    connect(m_done, &QPushButton::clicked, this, [this] {
        if (onDone)
            onDone();
    });
    connect(m_playPause, &QPushButton::clicked, this, [this] {
        if (onTogglePause)
            onTogglePause();
    });
    return bar;
}

QWidget *MoviePlayerView::makeBottomBar()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("timeline"));
    bar->setFixedHeight(44);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(10, 6, 10, 6);
    barLayout->setSpacing(8);
    m_elapsed = whiteLabel(bar, QStringLiteral("elapsed"), 12);
    m_remaining = whiteLabel(bar, QStringLiteral("remaining"), 12);
    // A screen reader reads the time itself; what it is comes as the description.
    m_elapsed->setAccessibleDescription(tr("Elapsed time"));
    m_remaining->setAccessibleDescription(tr("Remaining time"));
    // Wide enough for "-0:00:00" so that the bar keeps its length as the digits change.
    const int timeWidth = m_elapsed->fontMetrics().horizontalAdvance(QStringLiteral("-0:00:00"));
    m_elapsed->setFixedWidth(timeWidth);
    m_remaining->setFixedWidth(timeWidth);
    m_elapsed->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_remaining->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_scrubber = new Scrubber(bar);
    m_scrubber->setObjectName(QStringLiteral("scrubber"));
    m_scrubber->setAccessibleName(tr("Position"));
    m_scrubber->setStyleSheet(kScrubberStyle);
    m_scrubber->setFocusPolicy(Qt::NoFocus);
    m_scrubber->setEnabled(false);
    barLayout->addWidget(m_elapsed);
    barLayout->addWidget(m_scrubber, 1);
    barLayout->addWidget(m_remaining);
    // Every move the member makes (a click, a drag, the wheel) seeks at once; the position the
    // player reports while the handle is held does not move it.
    connect(m_scrubber, &QAbstractSlider::actionTriggered, this, [this](int) {
        m_position = m_scrubber->sliderPosition();
        showTimes();
        if (onScrub)
            onScrub(m_position);
    });
    return bar;
}

void MoviePlayerView::setPlaying(bool playing)
{
    m_playPause->setText(playing ? tr("Pause") : tr("Play"));
}

void MoviePlayerView::setDuration(qint64 milliseconds)
{
    m_duration = std::max<qint64>(0, milliseconds);
    // The slider counts in int: milliseconds reach past 24 days only for a live stream, which
    // has no length to scrub in anyway.
    const int maximum = int(std::min<qint64>(m_duration, std::numeric_limits<int>::max()));
    m_scrubber->setRange(0, maximum);
    m_scrubber->setEnabled(maximum > 0 && !m_ended);
    showTimes();
}

void MoviePlayerView::setPosition(qint64 milliseconds)
{
    // Held by the member's finger, or at the end of a video that has ended.
    if (m_scrubber->isSliderDown() || m_ended)
        return;
    m_position = std::clamp<qint64>(milliseconds, 0, std::max<qint64>(m_duration, 0));
    m_scrubber->setValue(int(std::min<qint64>(m_position, std::numeric_limits<int>::max())));
    showTimes();
}

void MoviePlayerView::showTimes()
{
    m_elapsed->setText(timeText(m_position));
    m_remaining->setText(m_duration > 0 ? timeText(m_position - m_duration)
                                        : QStringLiteral("-:--"));
}

void MoviePlayerView::showEnded()
{
    // Played to its end: the bar shows all of it.
    setPosition(m_duration);
    showMessage(tr("Finished"), QString());
}

void MoviePlayerView::showFailed(const QString &reason)
{
    showMessage(tr("This video can't be played"), reason);
}

void MoviePlayerView::showMessage(const QString &message, const QString &detail)
{
    m_ended = true;
    m_message->setText(message);
    m_detail->setText(detail);
    m_detail->setVisible(!detail.isEmpty());
    m_messageBox->show();
    // Nothing is left to play or to move in: only Done stays.
    m_playPause->hide();
    m_scrubber->setEnabled(false);
}

void MoviePlayerView::clearEnd()
{
    m_ended = false;
    m_messageBox->hide();
    m_playPause->show();
    m_position = 0;
    setDuration(0);
}

bool MoviePlayerView::hasPicture() const
{
    return m_video->hasFrame();
}

QString MoviePlayerView::timeText(qint64 milliseconds)
{
    const bool negative = milliseconds < 0;
    // Whole seconds, rounded as the clock shows them: -0.4 s still reads "-0:01" left.
    const qint64 seconds = negative ? (-milliseconds + 999) / 1000 : milliseconds / 1000;
    const qint64 hours = seconds / 3600;
    const qint64 minutes = (seconds / 60) % 60;
    const QString secondsText = QStringLiteral("%1").arg(seconds % 60, 2, 10, QLatin1Char('0'));
    const QString text = hours > 0 ? QStringLiteral("%1:%2:%3")
                                         .arg(hours)
                                         .arg(minutes, 2, 10, QLatin1Char('0'))
                                         .arg(secondsText)
                                   : QStringLiteral("%1:%2").arg(minutes).arg(secondsText);
    return negative ? QLatin1Char('-') + text : text;
}

void MoviePlayerView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && onDone) {
        onDone();
        return;
    }
    if (event->key() == Qt::Key_Space && onTogglePause) {
        onTogglePause();
        return;
    }
    QWidget::keyPressEvent(event);
}

void MoviePlayerView::mouseReleaseEvent(QMouseEvent *event)
{
    // A click on the picture pauses and resumes, as the bar's button does.
    if (event->button() == Qt::LeftButton && m_video->geometry().contains(event->pos()) &&
        onTogglePause)
        onTogglePause();
}

} // namespace pt
