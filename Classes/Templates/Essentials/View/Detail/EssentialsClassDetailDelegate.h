#pragma once

class EssentialsDetailHeaderCell;

// How the header row reaches the class detail screen that shows it: the header's four actions,
// and the cell handing itself over whenever the screen becomes its delegate.
class EssentialsClassDetailDelegate
{
public:
    virtual ~EssentialsClassDetailDelegate() = default;

    virtual void share() = 0;
    virtual void play() = 0;
    virtual void watch() = 0;
    virtual void sync() = 0;
    virtual void headerCellReference(EssentialsDetailHeaderCell *cell) = 0;
};
