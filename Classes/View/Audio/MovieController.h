#pragma once

#include "Platform/UI/ViewController.h"

#include <QList>
#include <QUrl>

// The full-window video player: plays its URLs one after another.
// Being built: the class exists so that the screens that open it can already do so.
class MovieController : public pt::ViewController
{
    Q_OBJECT

public:
    explicit MovieController(const QList<QUrl> &movieURLs, QObject *parent = nullptr);
    ~MovieController() override;

    QList<QUrl> movieURLs() const { return m_movieURLs; }

private:
    QList<QUrl> m_movieURLs;
};
