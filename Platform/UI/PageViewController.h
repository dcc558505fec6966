#pragma once

#include "Platform/UI/ViewController.h"

#include <functional>

namespace pt {

class PageViewController;

// Supplies the pages around a page; the data source keeps (and owns) its pages.
class PageViewDataSource
{
public:
    virtual ~PageViewDataSource() = default;
    virtual ViewController *pageBefore(PageViewController *pager, ViewController *page) = 0;
    virtual ViewController *pageAfter(PageViewController *pager, ViewController *page) = 0;
    // After a turn by the member (swipe or turnForward/turnBackward), finished or not;
    // completed is false for a swipe given up short, after which the same page stays.
    virtual void didFinishTurning(PageViewController *, bool finished, ViewController *previous,
                                  bool completed)
    {
        Q_UNUSED(finished)
        Q_UNUSED(previous)
        Q_UNUSED(completed)
    }
};

// Horizontal paging, one page at a time. Pages are shown as children of the pager's view
// but stay owned by whoever made them (the data source's cache).
class PageViewController : public ViewController
{
    Q_OBJECT

public:
    enum class Direction { Forward, Reverse };

    explicit PageViewController(QObject *parent = nullptr);

    void setDataSource(PageViewDataSource *dataSource) { m_dataSource = dataSource; }
    void setInterPageSpacing(qreal spacing) { m_spacing = spacing; }
    qreal interPageSpacing() const { return m_spacing; }

    ViewController *currentPage() const { return m_current; }
    void setPage(ViewController *page, Direction direction, bool animated,
                 std::function<void(bool)> completion = {});
    // A turn as a swipe makes it: asks the data source and reports the end of the turn.
    bool turnForward();
    bool turnBackward();

protected:
    void loadView() override;
    void viewWillLayoutSubviews() override;
    QList<ViewController *> childViewControllersForAppearance() const override;

private:
    bool turn(ViewController *target, Direction direction);

    PageViewDataSource *m_dataSource = nullptr; // not owned
    QPointer<ViewController> m_current;
    qreal m_spacing = 0;
};

} // namespace pt
