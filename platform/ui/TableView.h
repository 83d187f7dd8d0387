// A grouped table view: sections of rows built by a data source, shown in a
// scrolling area. The table keeps no content of its own: reloadData asks the
// data source and the delegate anew and rebuilds the rows in view and every
// header view. Only rows in view exist as cells: scrolling builds the rows
// that come into view and throws away those that leave it, so a table of any
// length costs about as much as the rows it shows.
#pragma once

#include <QString>

#include <vector>

#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace ui {

struct IndexPath {
    int section = 0;
    int row = 0;
    bool operator==(const IndexPath&) const = default;
};

enum CellSelectionStyle { CellSelectionNone = 0, CellSelectionBlue = 1, CellSelectionGray = 2 };

class TableView;

// A row. Grouped cells are inset 10 points on each side (300 points wide on the
// 320-point screen). Subviews added with addSubview lie above the text label.
class TableViewCell : public View {
    Q_OBJECT
public:
    TableViewCell(int style, const QString& reuseIdentifier);
    Label* textLabel();  // left, system font bold 17, transparent by default
    QString reuseIdentifier() const;
    void setSelectionStyle(int style);
    int selectionStyle() const;
    // Replaces the grouped cell's rounded fill (null: the default fill). The
    // cell takes ownership.
    void setBackgroundView(View* view);
    View* backgroundView() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void sizeDidChange() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    friend class TableView;
    void setHighlighted(bool highlighted);
    Label* textLabel_;
    View* backgroundView_ = nullptr;
    QString reuseId_;
    int selectionStyle_ = CellSelectionBlue;
    // Set by the table that shows the cell.
    TableView* table_ = nullptr;
    IndexPath indexPath_;
    bool firstInGroup_ = true;
    bool lastInGroup_ = true;
    bool grouped_ = true;
    bool highlighted_ = false;
    bool pressed_ = false;  // kept by the table while the finger is down, also out of view
    Color textColorBeforeHighlight_ = Color::black();
    double pressY_ = 0;
    double lastDragY_ = 0;
    bool dragging_ = false;
};

class TableView;

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfSectionsInTableView(TableView* tableView) = 0;
    virtual int numberOfRowsInSection(TableView* tableView, int section) = 0;
    // A new cell; the table takes ownership.
    virtual TableViewCell* cellForRowAtIndexPath(TableView* tableView, IndexPath indexPath) = 0;
    virtual QString titleForHeaderInSection(TableView* tableView, int section) = 0;
};

class TableViewDelegate {
public:
    virtual ~TableViewDelegate() = default;
    // A header view replaces the title (null: the title shows). The table takes ownership.
    virtual View* viewForHeaderInSection(TableView* tableView, int section) = 0;
    virtual double heightForRowAtIndexPath(TableView* tableView, IndexPath indexPath) = 0;
    virtual void didSelectRowAtIndexPath(TableView* tableView, IndexPath indexPath) = 0;
    // A section whose rows all have one height may give it here: the table
    // then asks for none of its rows' heights. Negative (the default): the
    // table asks heightForRowAtIndexPath for each row of the section.
    virtual double heightForEveryRowInSection(TableView* /*tableView*/, int /*section*/) { return -1; }
};

enum class TableViewStyle { Plain, Grouped };

class TableView : public View {
    Q_OBJECT
public:
    TableView(Rect frame, TableViewStyle style);
    ~TableView() override;
    void setDataSource(TableViewDataSource* dataSource);  // not owned
    void setDelegate(TableViewDelegate* delegate);        // not owned
    void reloadData();

    // What is on screen now (after the last reload); for the screens and tests.
    int numberOfSections() const;
    int numberOfRowsInSection(int section) const;
    // The cell of a row in view; null for a row out of view or absent.
    TableViewCell* cellForRowAtIndexPath(IndexPath indexPath) const;
    std::vector<IndexPath> indexPathsForVisibleRows() const;  // in order
    View* headerViewForSection(int section) const;            // null when a title shows
    QString headerTitleForSection(int section) const;
    Rect rectForRowAtIndexPath(IndexPath indexPath) const;  // in content coordinates
    double contentHeight() const;
    // A user's tap on a row (scrolled into view first, as the user would):
    // the delegate hears didSelectRowAtIndexPath.
    void selectRowByUser(IndexPath indexPath);
    void scrollToRow(IndexPath indexPath);
    double contentOffsetY() const;  // how far the content is scrolled
    void setContentOffsetY(double y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void sizeDidChange() override;
    void showEvent(QShowEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    friend class TableViewCell;
    struct Impl;
    Impl* d_;
    void layoutRows();    // builds and places the rows in view, throws away the others
    void cellReleased();  // a pressed cell was let go: it may be out of view now
};

}  // namespace ui
