#pragma once

#include "Platform/UI/ViewController.h"

// The first screen of a template whose own screens are not built yet: the template's name
// under the navigation bar. A template's real first screen replaces it by registering the
// storyboard's initial scene again.
class TemplatePlaceholderController : public pt::ViewController
{
    Q_OBJECT

public:
    explicit TemplatePlaceholderController(const QString &templateName, QObject *parent = nullptr);
    ~TemplatePlaceholderController() override;

    QString templateName() const { return m_templateName; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    QString m_templateName;
};
