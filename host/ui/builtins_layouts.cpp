// columnLayout, rowLayout, rowColumnLayout, frameLayout, scrollLayout, formLayout,
// tabLayout and the generic layout command: the host's layouts as widgets that place the
// controls made in them. Each becomes the default parent when made.
#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "core/builtins.h"
#include "ui/control_commands.h"
#include "ui/ui_controls.h"

namespace mqhost {

using mel::Value;
using ui::Control;
using ui::ControlKind;
using ui::Controls;
using ui::boolArgument;
using ui::boolFlag;
using ui::controlsOrFail;
using ui::notFound;
using ui::objectName;
using ui::qs;
using ui::ss;
using ui::runControlCommand;

namespace {

// A layout widget: takes the children made in it with add().
class LayoutWidget : public QWidget {
 public:
  // Implementations must take over the child's parentage as well as place it. layoutCommand
  // reaches this method only through the control's place hook, so a subclass needs no other entry
  // point for children.
  virtual void add(QWidget* child) = 0;
};

// The usual shape of a layout command, as for controls, with the layout's -childArray and
// -numberOfChildren answered first; a new layout becomes the default parent (the one
// before it again when a flag is refused), and its children go in through its add().
template <class W>
Value layoutCommand(BuiltinCall& c, const char* type, const std::function<W*()>& make,
                    const std::function<void(W*, Control*, bool create)>& apply,
                    const std::function<bool(W*, Control*, Value&)>& query) {
  // Wraps the layout's own query so that the child flags are tested first. When -childArray is
  // given together with a flag of the layout itself, the children are the answer.
  const std::function<bool(W*, Control*, Value&)> layoutQuery = [&c, &query](W* w, Control* l, Value& out) {
    if (c.db.isFlagSet("-ca")) {
      // Taken from the control tree, not from the widget, so the answer does not depend on how a
      // layout class stores its children.
      out = ui::childArray(l);
      return true;
    }
    if (c.db.isFlagSet("-nch")) {
      // Counts the same list that -childArray returns, so the two answers agree.
      out = Value(static_cast<int>(ui::childArray(l).size()));
      return true;
    }
    return query(w, l, out);
  };
  // Prepares a newly made layout to receive children, and hands back a function that undoes the
  // change of default parent.
  const std::function<std::function<void()>(W*, Control*)> made = [&c](W* w, Control* l) {
    // The place hook is stored in the control and may be called after the widget is destroyed. A
    // QPointer turns null then, and the hook does nothing instead of calling into a dead object.
    QPointer<W> guard(w);
    l->place = [guard](QWidget* child) {
      if (guard) guard->add(child);
    };
    Controls& reg = controlsOrFail(c);
    // Read before the line that replaces it; the other way round, the undo function would restore
    // the new layout itself.
    Control* previous = reg.currentParent();
    reg.setCurrentParent(l);
    // previous is captured by value because this local is gone by the time the undo runs. reg is
    // itself a reference, so the closure refers to the registry and not to a local.
    return std::function<void()>([&reg, previous] { reg.setCurrentParent(previous); });
  };
  // The wrapped layoutQuery goes in here, not query; passing query directly would lose -childArray
  // and -numberOfChildren for all layouts.
  return ui::widgetCommand<W>(c, ControlKind::Layout, type, make, apply, layoutQuery, made);
}

// The base syntax of each layout command in this file, which adds its own flags on top. Both flags
// here take no argument, since they only ask for something.
MSyntax layoutSyntax() {
  MSyntax sx = ui::controlSyntax();
  sx.addFlag("-ca", "-childArray");
  sx.addFlag("-nch", "-numberOfChildren");
  return sx;
}

// Writes out only for a known name, so a caller's value survives a false result. The alignments
// are horizontal only; names such as "top" are unknown here.
bool alignmentOf(const std::string& name, Qt::Alignment& out) {
  if (name == "left") out = Qt::AlignLeft;
  else if (name == "right") out = Qt::AlignRight;
  else if (name == "center") out = Qt::AlignHCenter;
  else return false;
  return true;
}

// Turns an unknown name into a command error that carries the calling command's name: "top" given
// to rowLayout reads "rowLayout: unknown alignment 'top' (left, right or center)".
Qt::Alignment alignmentOrFail(BuiltinCall& c, const std::string& name) {
  Qt::Alignment a;
  if (!alignmentOf(name, a)) c.fail(c.name + ": unknown alignment '" + name + "' (left, right or center)");
  return a;
}

// ---- columnLayout ----------------------------------------------------------------------------

// Children one under the other from the top, at their own width (left, centred or right as
// -columnAlign says), or stretched across when the column is adjustable or attached on both
// sides.
class ColumnLayout : public LayoutWidget {
 public:
  // The stretch added here stays the last item for the life of the layout. It soaks up spare
  // height, which keeps the children packed at the top, and add() counts on its being there.
  ColumnLayout() {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    column_->addStretch(1);
  }
  // Inserts in front of the closing stretch. With two children the layout holds three items, so
  // the third child goes in at index 2 and the stretch moves to 3.
  void add(QWidget* child) override {
    child->setParent(this);
    kids_.push_back(child);
    column_->insertWidget(column_->count() - 1, child, 0, alignment());
    // The insertion set only the alignment; realign also settles whether the new child may stretch
    // horizontally.
    realign();
  }
  // Applies to the children already present as well as later ones, which is why it realigns at
  // once.
  void setAdjustable(bool a) {
    adjustable_ = a;
    realign();
  }
  bool adjustable() const { return adjustable_; }
  // Attachment on both sides stretches children just as an adjustable column does, but the two
  // flags are kept apart so that clearing one does not clear the other.
  void setBoth(bool b) {
    both_ = b;
    realign();
  }
  void setAlign(Qt::Alignment a) {
    align_ = a;
    realign();
  }
  // A negative spacing becomes 0; QBoxLayout would take a negative one as a request for the
  // style's default.
  void setRowSpacing(int s) { column_->setSpacing(std::max(0, s)); }
  int rowSpacing() const { return column_->spacing(); }
  // Fixes the width of the whole column, not of each child, and only when the width is positive
  // and the column is not adjustable. In the other cases the value is just remembered for the
  // query.
  void setColumnWidth(int w) {
    columnWidth_ = std::max(0, w);
    if (columnWidth_ > 0 && !adjustable_) setFixedWidth(columnWidth_);
  }
  int columnWidth() const { return columnWidth_; }
  // Offsets are margins of the layout, so they move all the children alike; top and bottom stay 0.
  void setOffset(int left, int right) { column_->setContentsMargins(left, 0, right, 0); }

 private:
  // An empty alignment makes a box layout fill the full width with the child. With a side or
  // centre flag the child keeps the width of its size hint, so stretching requires dropping align_
  // here.
  Qt::Alignment alignment() const { return adjustable_ || both_ ? Qt::Alignment() : align_; }
  // Brings each living child in line with the current flags. Any setter that changes adjustable_,
  // both_ or align_ has to call it, since the layout items keep their own copy of the alignment.
  void realign() {
    for (const auto& k : kids_)
      if (k) {
        // The size policy and the layout alignment must change together: an empty alignment alone
        // does not widen a child whose policy or limits hold it at its own width. The true selects
        // the horizontal axis.
        ui::stretchAlong(k, true, adjustable_ || both_);
        column_->setAlignment(k, alignment());
      }
  }
  QVBoxLayout* column_;
  // Entries of deleted children stay in the list as null pointers, so loops over it must test each
  // one.
  std::vector<QPointer<QWidget>> kids_;
  bool adjustable_ = false, both_ = false;
  Qt::Alignment align_ = Qt::AlignLeft;
  int columnWidth_ = 0;
};

// One apply function serves both making and editing, and the order of its flags matters: later
// ones build on, or override, what earlier ones set.
Value columnLayoutCmd(BuiltinCall& c) {
  return layoutCommand<ColumnLayout>(
      c, "columnLayout", [] { return new ColumnLayout(); },
      [&c](ColumnLayout* l, Control*, bool) {
        const MArgDatabase& db = c.db;
        // Comes before -columnWidth because setColumnWidth looks at the adjustable state to decide
        // whether to fix the width.
        if (db.isFlagSet("-adj")) l->setAdjustable(boolFlag(c, "-adj"));
        if (db.isFlagSet("-rs")) l->setRowSpacing(c.flagInt("-rs"));
        if (db.isFlagSet("-cw")) l->setColumnWidth(c.flagInt("-cw"));
        // Comes before -columnAttach, so an attachment to the left or right overrides an alignment
        // given in the same command.
        if (db.isFlagSet("-cal")) l->setAlign(alignmentOrFail(c, c.flagString("-cal")));
        if (db.isFlagSet("-cat")) {
          const std::string side = c.flagString("-cat");
          const int offset = c.flagInt("-cat", 1);
          if (side != "left" && side != "right" && side != "both")
            c.fail("columnLayout: unknown side '" + side + "' (left, right or both)");
          // Set for each side, so going from "both" to "left" also ends the stretching.
          l->setBoth(side == "both");
          if (side != "both") l->setAlign(side == "left" ? Qt::AlignLeft : Qt::AlignRight);
          // The offset applies to the attached side only: "left" 10 gives margins 10 and 0,
          // "right" 10 gives 0 and 10, "both" 10 gives 10 and 10.
          l->setOffset(side != "right" ? offset : 0, side != "left" ? offset : 0);
        }
        // Sets the same two margins as -columnAttach without touching alignment or stretching.
        // Being read later, its margins win when both flags are given.
        if (db.isFlagSet("-co")) {
          const std::string side = c.flagString("-co");
          const int offset = c.flagInt("-co", 1);
          l->setOffset(side != "right" ? offset : 0, side != "left" ? offset : 0);
        }
      },
      [&c](ColumnLayout* l, Control*, Value& out) {
        // One flag is answered per query, the first in this order. The closing false tells the
        // caller that none of the layout's own flags was asked for.
        if (c.db.isFlagSet("-adj")) out = Value(l->adjustable() ? 1 : 0);
        else if (c.db.isFlagSet("-rs")) out = Value(l->rowSpacing());
        else if (c.db.isFlagSet("-cw")) out = Value(l->columnWidth());
        else return false;
        return true;
      });
}

// ---- rowLayout, rowColumnLayout --------------------------------------------------------------

// A grid: rowLayout is one row of N columns; rowColumnLayout fills N columns row by row
// (or N rows column by column). Column widths of 0 leave a child at its natural width; the
// adjustable column takes the space left.
class GridLayoutWidget : public LayoutWidget {
 public:
  // A row count above 0 switches the grid to filling column by column, and columns is then ignored
  // for placing; with rows at 0 the grid fills row by row.
  GridLayoutWidget(int columns, int rows) : columns_(columns), rows_(rows) {
    grid_ = new QGridLayout(this);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(0);
    grid_->setVerticalSpacing(0);
  }
  // Only records the child; its cell follows from its position in kids_, so the order of add()
  // calls is the order of the cells.
  void add(QWidget* child) override {
    child->setParent(this);
    kids_.push_back(child);
    arrange();
  }
  // Callers give 0 for the dimension that is not fixed. Children already present move to their
  // cells in the new shape.
  void setShape(int columns, int rows) {
    columns_ = columns;
    rows_ = rows;
    arrange();
  }
  int columns() const { return columns_; }
  int rows() const { return rows_; }
  // Columns count from 1, as in the commands, and smaller numbers are ignored. A width of 0 (or
  // below) gives the column's children back their natural width.
  void setColumnWidth(int column, int width) {
    if (column < 1) return;
    widths_[column] = std::max(0, width);
    arrange();
  }
  // Looks up without inserting, so asking about a column that was given no width answers 0 and
  // leaves the map as it was.
  int columnWidth(int column) const {
    auto it = widths_.find(column);
    return it == widths_.end() ? 0 : it->second;
  }
  // Rows count from 1 like the columns; numbers below that are ignored.
  void setRowHeight(int row, int height) {
    if (row < 1) return;
    heights_[row] = std::max(0, height);
    arrange();
  }
  // May be set for a column that has no child yet; the entry waits in the map until arrange() puts
  // a child there.
  void setColumnAlign(int column, Qt::Alignment a) {
    aligns_[column] = a;
    arrange();
  }
  // Kept per column, although arrange() can only apply the widest of them to the whole grid.
  void setColumnSpacing(int column, int s) {
    spacing_[column] = std::max(0, s);
    arrange();
  }
  void setRowSpacing(int row, int s) {
    rowSpacing_[row] = std::max(0, s);
    arrange();
  }
  // Takes a column counted from 1; 0 means that no column is adjustable.
  void setAdjustable(int column) {
    adjustable_ = column;
    arrange();
  }
  int adjustable() const { return adjustable_; }

 private:
  // Rebuilds the whole grid from kids_ and the stored settings. The setters call it after each
  // change, so they can come in any order and the result depends only on the final values.
  void arrange() {
    // Deleted children are left out before cells are numbered, so the ones after them move up and
    // leave no hole.
    std::vector<QWidget*> live;
    for (const auto& k : kids_)
      if (k) live.push_back(k);
    // All children leave the grid before any goes back in, so no old cell overlaps a new one.
    // removeWidget does not delete or unparent them.
    for (QWidget* w : live) grid_->removeWidget(w);
    int lastColumn = 0;
    for (size_t i = 0; i < live.size(); ++i) {
      const int n = static_cast<int>(i);
      int row = 0, col = 0;
      // Column by column: with 3 rows, the fifth child (n = 4) lands in row 1, column 1, both
      // counted from 0.
      if (rows_ > 0) {
        row = n % rows_;
        col = n / rows_;
      } else {
        // Row by row: with 2 columns, the fourth child (n = 3) lands in row 1, column 1. The
        // minimum of 1 keeps the division below from dividing by zero.
        const int cols = std::max(1, columns_);
        row = n / cols;
        col = n % cols;
      }
      // Ends up as the number of columns in use, which is also the index of the first empty
      // column.
      lastColumn = std::max(lastColumn, col + 1);
      QWidget* w = live[i];
      // The settings are keyed from 1 while the grid counts from 0, hence the + 1 here and in the
      // lookups below.
      const int width = columnWidth(col + 1);
      // The adjustable column ignores its stored width, since a fixed child could not take up the
      // space left over.
      if (width > 0 && adjustable_ != col + 1) {
        w->setFixedWidth(width);
        // Marks a width that the grid imposed. Only marked children are released below, so a width
        // limit that came from somewhere else is not wiped out by a rearrangement.
        w->setProperty("mqColumnFixed", true);
      } else if (w->property("mqColumnFixed").toBool()) {
        w->setMinimumWidth(0);
        w->setMaximumWidth(QWIDGETSIZE_MAX);
        w->setProperty("mqColumnFixed", false);
      }
      // Searched with find because operator[] would add an entry for each row; a height of 0 or
      // none leaves the child's height alone.
      auto h = heights_.find(row + 1);
      if (h != heights_.end() && h->second > 0) w->setFixedHeight(h->second);
      auto a = aligns_.find(col + 1);
      // Without an entry for the column the alignment is empty, and the child fills its cell.
      grid_->addWidget(w, row, col, a == aligns_.end() ? Qt::Alignment() : a->second);
    }
    // The columns after the last child, and the rows below, take what is left unless a
    // column is adjustable.
    const int spare = lastColumn + 1;
    // Writes the stretch of each column again, zeros included, because the column that took the
    // spare width before may now hold a child. With 3 columns in use, index 3 gets the stretch;
    // with column 2 adjustable, index 1 gets it instead.
    for (int col = 0; col <= spare; ++col) {
      grid_->setColumnStretch(col, adjustable_ > 0 ? (adjustable_ == col + 1 ? 1 : 0) : (col == lastColumn ? 1 : 0));
    }
    const int rowCount = grid_->rowCount();
    for (int row = 0; row <= rowCount; ++row) grid_->setRowStretch(row, row == rowCount ? 1 : 0);
    // Qt's grid has one spacing for all its columns (and one for its rows): the widest given.
    int gap = 0;
    // For example, 4 for column 1 and 10 for column 2 give a gap of 10 between all columns; with
    // no entries the gap is 0.
    for (auto& s : spacing_) gap = std::max(gap, s.second);
    grid_->setHorizontalSpacing(gap);
    int rowGap = 0;
    for (auto& s : rowSpacing_) rowGap = std::max(rowGap, s.second);
    grid_->setVerticalSpacing(rowGap);
  }
  QGridLayout* grid_;
  int columns_, rows_;
  // The order of the children decides their cells. Deleted ones remain as null pointers and are
  // skipped by arrange().
  std::vector<QPointer<QWidget>> kids_;
  // Keyed by column or row counted from 1, and sparse: a missing key means nothing was set.
  std::map<int, int> widths_, heights_, spacing_, rowSpacing_;
  std::map<int, Qt::Alignment> aligns_;
  int adjustable_ = 0;
};

// The pairs of a multi-use "COLUMN VALUE" flag.
void forEachPair(BuiltinCall& c, const char* flag, const std::function<void(int, const MArgList&)>& f) {
  // Uses are handled in the order they were given, so a later pair for the same column overrides
  // an earlier one.
  for (unsigned i = 0; i < c.db.numberOfFlagUses(flag); ++i) {
    MArgList args;
    c.db.getFlagArgumentList(flag, i, args);
    // The callback receives the whole list along with the number, because the second value is an
    // integer for some flags and a string for others.
    f(args.asInt(0), args);
  }
}

// The flags that rowLayout and rowColumnLayout have in common. Both commands call it after setting
// the shape and before their own finer flags, which therefore win over these.
void applyGridFlags(BuiltinCall& c, GridLayoutWidget* g) {
  const MArgDatabase& db = c.db;
  forEachPair(c, "-cw", [g](int col, const MArgList& a) { g->setColumnWidth(col, a.asInt(1)); });
  forEachPair(c, "-cal", [&](int col, const MArgList& a) { g->setColumnAlign(col, alignmentOrFail(c, a.asString(1).asChar())); });
  if (db.isFlagSet("-adj")) g->setAdjustable(c.flagInt("-adj"));
}

// Starts with two columns, which -numberOfColumns can change while the layout is being made.
Value rowLayoutCmd(BuiltinCall& c) {
  return layoutCommand<GridLayoutWidget>(
      c, "rowLayout", [] { return new GridLayoutWidget(2, 0); },
      [&c](GridLayoutWidget* g, Control*, bool create) {
        const MArgDatabase& db = c.db;
        if (db.isFlagSet("-nc")) {
          // Refused on an edit, where children may already sit in cells worked out from the old
          // number.
          if (!create) c.fail("rowLayout: -numberOfColumns can only be given when the layout is made");
          const int n = c.flagInt("-nc");
          if (n < 1) c.fail("rowLayout: -numberOfColumns must be at least 1");
          // Rows of 0 select filling row by row, so a child beyond the last column starts a second
          // row.
          g->setShape(n, 0);
        }
        applyGridFlags(c, g);
        // The digit is the number of values a flag takes, not a column: -cw3 50 60 70 sets columns
        // 1, 2 and 3. It does not change the number of columns.
        const char* widths[] = {"-cw1", "-cw2", "-cw3", "-cw4", "-cw5", "-cw6"};
        // n is the index in the table, so n = 2 stands for -cw3 and k runs over its arguments 0 to
        // 2, which go to columns 1 to 3.
        for (int n = 0; n < 6; ++n)
          if (db.isFlagSet(widths[n]))
            for (int k = 0; k <= n; ++k) g->setColumnWidth(k + 1, c.flagInt(widths[n], static_cast<unsigned>(k)));
        // Unlike the width flags, each of these takes a single column number. If several are
        // given, the last one in this list wins.
        for (const char* f : {"-ad1", "-ad2", "-ad3", "-ad4", "-ad5", "-ad6"})
          if (db.isFlagSet(f)) g->setAdjustable(c.flagInt(f));
        const char* aligns[] = {"-cl1", "-cl2", "-cl3", "-cl4", "-cl5", "-cl6"};
        // Same scheme as the widths, with names for values. Coming after applyGridFlags, these
        // override a -columnAlign for the same column.
        for (int n = 0; n < 6; ++n)
          if (db.isFlagSet(aligns[n]))
            for (int k = 0; k <= n; ++k)
              g->setColumnAlign(k + 1, alignmentOrFail(c, c.flagString(aligns[n], static_cast<unsigned>(k))));
      },
      [&c](GridLayoutWidget* g, Control*, Value& out) {
        if (c.db.isFlagSet("-nc")) out = Value(g->columns());
        else if (c.db.isFlagSet("-adj")) out = Value(g->adjustable());
        else return false;
        return true;
      });
}

// Starts as a single column, so without a shape flag the children stack downwards.
Value rowColumnLayoutCmd(BuiltinCall& c) {
  return layoutCommand<GridLayoutWidget>(
      c, "rowColumnLayout", [] { return new GridLayoutWidget(1, 0); },
      [&c](GridLayoutWidget* g, Control*, bool create) {
        const MArgDatabase& db = c.db;
        // The two flags choose opposite filling orders, so they cannot be combined in one grid.
        if (db.isFlagSet("-nc") && db.isFlagSet("-nr"))
          c.fail("rowColumnLayout: give -numberOfColumns or -numberOfRows, not both");
        for (const char* f : {"-nc", "-nr"})
          if (db.isFlagSet(f)) {
            if (!create) c.fail("rowColumnLayout: the number of columns or rows can only be given when the layout is made");
            const int n = c.flagInt(f);
            if (n < 1) c.fail("rowColumnLayout: the number of columns or rows must be at least 1");
            // Exactly one of the two numbers is nonzero: -nc 3 gives (3, 0) and -nr 2 gives (0,
            // 2). The std::string is needed because comparing f with a literal would compare
            // addresses, not text.
            g->setShape(f == std::string("-nc") ? n : 0, f == std::string("-nr") ? n : 0);
          }
        applyGridFlags(c, g);
        // For rows and spacings the first number of each pair counts from 1, as for the column
        // widths.
        forEachPair(c, "-rh", [g](int row, const MArgList& a) { g->setRowHeight(row, a.asInt(1)); });
        forEachPair(c, "-cs", [g](int col, const MArgList& a) { g->setColumnSpacing(col, a.asInt(1)); });
        forEachPair(c, "-rs", [g](int row, const MArgList& a) { g->setRowSpacing(row, a.asInt(1)); });
      },
      [&c](GridLayoutWidget* g, Control*, Value& out) {
        // A grid shaped by its rows has no fixed number of columns and answers 0.
        if (c.db.isFlagSet("-nc")) out = Value(g->rows() > 0 ? 0 : g->columns());
        else if (c.db.isFlagSet("-nr")) out = Value(g->rows());
        else if (c.db.isFlagSet("-adj")) out = Value(g->adjustable());
        else if (c.db.isFlagSet("-cw")) {
          // One entry per column in order, with 0 for a column that has no width set: three
          // columns after -cw 2 80 give 0, 80, 0.
          std::vector<int> widths;
          for (int col = 1; col <= std::max(1, g->columns()); ++col) widths.push_back(g->columnWidth(col));
          out = Value(widths);
        } else {
          return false;
        }
        return true;
      });
}

// ---- frameLayout -----------------------------------------------------------------------------

// A titled frame around its children: a header ("header", a button showing the label and,
// when collapsable, the arrow) over the content. A click on the header of a collapsable
// frame collapses or expands it, running the pre-collapse command and then the collapse or
// expand command.
class FrameLayout : public LayoutWidget {
 public:
  // Header and content are separate siblings so that hiding the content leaves the header there to
  // click. Only the content has a stretch, so extra height goes to it.
  FrameLayout() {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    header_ = new QPushButton(this);
    header_->setObjectName("header");
    header_->setFlat(true);
    // Keeps a click on the header from taking keyboard focus away from the field being edited.
    header_->setFocusPolicy(Qt::NoFocus);
    header_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    header_->setStyleSheet("QPushButton { text-align: left; font-weight: bold; padding: 2px 4px; }");
    content_ = new QWidget(this);
    content_->setObjectName("content");
    inner_ = new QVBoxLayout(content_);
    inner_->setContentsMargins(0, 0, 0, 0);
    inner_->setSpacing(0);
    col->addWidget(header_);
    col->addWidget(content_, 1);
    // The scripts run from this handler only. setCollapsed itself runs none, so collapsing a frame
    // with the -collapse flag is silent.
    connect(header_, &QPushButton::clicked, this, [this] {
      if (!collapsable_) return;
      // Decided before any script runs, so all three steps below act on the same decision even if
      // the pre-collapse command changes the frame.
      const bool collapsing = !collapsed_;
      // Runs while the frame still shows its old state, and is told the state to come: true when
      // it is about to collapse.
      runControlCommand(preCollapseCommand, {boolArgument(collapsing)});
      setCollapsed(collapsing);
      runControlCommand(collapsing ? collapseCommand : expandCommand);
    });
    update();
  }
  // Children belong to content_, not to the frame itself, so hiding that one widget hides them
  // all.
  void add(QWidget* child) override {
    child->setParent(content_);
    inner_->addWidget(child);
  }
  void setLabel(const QString& l) {
    label_ = l;
    update();
  }
  QString label() const { return label_; }
  // The wish is stored because isVisible() would also be false while the window or a parent layout
  // is hidden.
  void setLabelVisible(bool v) {
    header_->setVisible(v);
    labelVisible_ = v;
  }
  bool labelVisible() const { return labelVisible_; }
  // Changes only whether the header reacts and shows an arrow; a frame that is collapsed at the
  // moment stays so.
  void setCollapsable(bool c) {
    collapsable_ = c;
    update();
  }
  bool collapsable() const { return collapsable_; }
  // Works on a frame that is not collapsable too: that setting limits the user's clicks, not the
  // command.
  void setCollapsed(bool c) {
    collapsed_ = c;
    content_->setVisible(!c);
    update();
  }
  bool collapsed() const { return collapsed_; }
  // The width applies to left and right, the height to top and bottom; negative values become 0.
  void setMargins(int w, int h) {
    marginW_ = std::max(0, w);
    marginH_ = std::max(0, h);
    inner_->setContentsMargins(marginW_, marginH_, marginW_, marginH_);
  }
  int marginWidth() const { return marginW_; }
  int marginHeight() const { return marginH_; }
  // Script text, empty until the matching flag sets it. Public because the command's apply and
  // query functions access it directly.
  std::string collapseCommand, expandCommand, preCollapseCommand;

 private:
  // Hides QWidget::update inside this class: a plain update() here refreshes the header's text and
  // arrow and does not ask for a repaint. Call QWidget::update() by its full name if a repaint is
  // wanted.
  void update() {
    header_->setText(label_);
    // An empty icon removes the arrow when the frame stops being collapsable; otherwise it points
    // right when collapsed and down when open.
    header_->setIcon(!collapsable_ ? QIcon()
                                   : style()->standardIcon(collapsed_ ? QStyle::SP_ArrowRight : QStyle::SP_ArrowDown));
  }
  QPushButton* header_;
  QWidget* content_;
  QVBoxLayout* inner_;
  QString label_;
  bool labelVisible_ = true, collapsable_ = false, collapsed_ = false;
  int marginW_ = 0, marginH_ = 0;
};

Value frameLayoutCmd(BuiltinCall& c) {
  return layoutCommand<FrameLayout>(
      c, "frameLayout", [] { return new FrameLayout(); },
      [&c](FrameLayout* f, Control* l, bool create) {
        const MArgDatabase& db = c.db;
        // The control's name serves as the label only when the frame is made. Without the create
        // test, an edit of some other flag would reset a label chosen earlier.
        if (db.isFlagSet("-l"))
          f->setLabel(qs(c.flagString("-l")));
        else if (create)
          f->setLabel(qs(l->name));
        if (db.isFlagSet("-lv")) f->setLabelVisible(boolFlag(c, "-lv"));
        if (db.isFlagSet("-cll")) f->setCollapsable(boolFlag(c, "-cll"));
        if (db.isFlagSet("-cl")) f->setCollapsed(boolFlag(c, "-cl"));
        // setMargins takes both values, so the one not given is read back from the frame: -mw 5 on
        // a frame with height margin 3 sets 5 and 3.
        if (db.isFlagSet("-mw") || db.isFlagSet("-mh"))
          f->setMargins(db.isFlagSet("-mw") ? c.flagInt("-mw") : f->marginWidth(),
                        db.isFlagSet("-mh") ? c.flagInt("-mh") : f->marginHeight());
        if (db.isFlagSet("-cc")) f->collapseCommand = c.flagString("-cc");
        if (db.isFlagSet("-ec")) f->expandCommand = c.flagString("-ec");
        if (db.isFlagSet("-pcc")) f->preCollapseCommand = c.flagString("-pcc");
      },
      [&c](FrameLayout* f, Control*, Value& out) {
        const MArgDatabase& db = c.db;
        // Several flags in one query still give one answer, from the first that matches in this
        // chain.
        if (db.isFlagSet("-l")) out = Value(ss(f->label()));
        else if (db.isFlagSet("-lv")) out = Value(f->labelVisible() ? 1 : 0);
        else if (db.isFlagSet("-cll")) out = Value(f->collapsable() ? 1 : 0);
        else if (db.isFlagSet("-cl")) out = Value(f->collapsed() ? 1 : 0);
        else if (db.isFlagSet("-mw")) out = Value(f->marginWidth());
        else if (db.isFlagSet("-mh")) out = Value(f->marginHeight());
        else if (db.isFlagSet("-cc")) out = Value(f->collapseCommand);
        else if (db.isFlagSet("-ec")) out = Value(f->expandCommand);
        else if (db.isFlagSet("-pcc")) out = Value(f->preCollapseCommand);
        else return false;
        return true;
      });
}

// ---- scrollLayout ----------------------------------------------------------------------------

// Its children stacked in a column inside a scroll area (the column "content"); with
// -childResizable they are as wide as the area, else at their own width.
class ScrollLayout : public LayoutWidget {
 public:
  // Nests three levels: this widget, the scroll area, and the content column that holds the
  // children. The trailing stretch keeps the children at the top when the area is taller than they
  // are.
  ScrollLayout() {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    area_ = new QScrollArea(this);
    area_->setObjectName("scrollArea");
    // Lets the area resize the content to its own size, which makes a full-width child possible;
    // the content still keeps its minimum size and scrolls beyond that.
    area_->setWidgetResizable(true);
    area_->setFrameShape(QFrame::NoFrame);
    // Made without a parent because setWidget below gives it one and makes the scroll area its
    // owner.
    content_ = new QWidget();
    content_->setObjectName("content");
    inner_ = new QVBoxLayout(content_);
    inner_->setContentsMargins(0, 0, 0, 0);
    inner_->setSpacing(0);
    inner_->addStretch(1);
    area_->setWidget(content_);
    col->addWidget(area_);
  }
  // Goes in before the closing stretch, hence count() - 1. The alignment follows the current
  // -childResizable, so later children match the earlier ones.
  void add(QWidget* child) override {
    child->setParent(content_);
    kids_.push_back(child);
    inner_->insertWidget(inner_->count() - 1, child, 0, resizable_ ? Qt::Alignment() : Qt::AlignLeft);
  }
  // Updates the children already present; an empty alignment fills the width, while AlignLeft
  // keeps a child at its own.
  void setChildResizable(bool r) {
    resizable_ = r;
    for (const auto& k : kids_)
      if (k) inner_->setAlignment(k, r ? Qt::Alignment() : Qt::AlignLeft);
  }
  bool childResizable() const { return resizable_; }
  // Exposed so that the command can reach the scroll bars and the viewport.
  QScrollArea* area() const { return area_; }

 private:
  QScrollArea* area_;
  QWidget* content_;
  QVBoxLayout* inner_;
  std::vector<QPointer<QWidget>> kids_;
  bool resizable_ = false;
};

Value scrollLayoutCmd(BuiltinCall& c) {
  return layoutCommand<ScrollLayout>(
      c, "scrollLayout", [] { return new ScrollLayout(); },
      [&c](ScrollLayout* s, Control*, bool) {
        const MArgDatabase& db = c.db;
        if (db.isFlagSet("-cr")) s->setChildResizable(boolFlag(c, "-cr"));
        // Only the sign of the number counts: 0 or less removes the bar, and any positive value
        // shows it when needed, whatever the thickness asked for.
        if (db.isFlagSet("-hst"))
          s->area()->setHorizontalScrollBarPolicy(c.flagInt("-hst") <= 0 ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
        if (db.isFlagSet("-vst"))
          s->area()->setVerticalScrollBarPolicy(c.flagInt("-vst") <= 0 ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
        if (db.isFlagSet("-sbp")) {
          const std::string dir = c.flagString("-sbp");
          const int by = c.flagInt("-sbp", 1);
          // Any word other than "up" or "down" selects the horizontal bar here, so the check that
          // follows has to come before the bar is moved.
          QScrollBar* bar = dir == "up" || dir == "down" ? s->area()->verticalScrollBar() : s->area()->horizontalScrollBar();
          if (dir != "up" && dir != "down" && dir != "left" && dir != "right")
            c.fail("scrollLayout: unknown direction '" + dir + "' (up, down, left or right)");
          // Up and left subtract: from 100, "up" 30 goes to 70. The scroll bar itself keeps the
          // value inside its range, so scrolling too far stops at the end.
          bar->setValue(bar->value() + (dir == "up" || dir == "left" ? -by : by));
        }
      },
      [&c](ScrollLayout* s, Control*, Value& out) {
        const MArgDatabase& db = c.db;
        // For -scrollAreaValue the answer is a pair, vertical position first and horizontal
        // second. The area's width and height are those of the viewport, without the scroll bars.
        if (db.isFlagSet("-cr")) out = Value(s->childResizable() ? 1 : 0);
        else if (db.isFlagSet("-sav"))
          out = Value(std::vector<int>{s->area()->verticalScrollBar()->value(), s->area()->horizontalScrollBar()->value()});
        else if (db.isFlagSet("-saw")) out = Value(s->area()->viewport()->width());
        else if (db.isFlagSet("-sah")) out = Value(s->area()->viewport()->height());
        else return false;
        return true;
      });
}

// ---- formLayout ------------------------------------------------------------------------------

// Children placed by the attachments of their edges: to the form's sides, to another child,
// to a position in the form (a fraction of -numberOfDivisions), or none. An edge attached on
// both sides of an axis sizes the child; one edge places it at its natural size; none puts
// it at the form's top or left. An attachment to a child not yet placed, or a loop of them,
// counts as none.
class FormLayout : public LayoutWidget {
 public:
  // Form and Control measure from the facing side, which is the form's own side or the neighbour's
  // near one. The Opposite kinds measure from the other side, which lines edges up instead of
  // setting them apart.
  enum class Kind { None, Form, Control, Position, OppositeForm, OppositeControl };
  // One edge's attachment. position has a meaning for Position only, and other for the two control
  // kinds. other turns null when the neighbour is deleted, and the edge then counts as unattached.
  struct Attach {
    Kind kind = Kind::None;
    int offset = 0;
    int position = 0;
    QPointer<QWidget> other;
  };
  // Unscoped, so that the command can write FormLayout::Top; the values also serve as map keys.
  enum Edge { Top, Left, Bottom, Right };

  // The child is placed at once, at the top left with its natural size, and moves when attachments
  // arrive.
  void add(QWidget* child) override {
    child->setParent(this);
    // A widget at the address of one deleted before is a new child, with no attachments.
    attachments_.erase(child);
    kids_.push_back(child);
    // The filter lets the form see the child being shown, hidden or asking for a new layout,
    // events that are delivered to the child and not to the form.
    child->installEventFilter(this);
    relayout();
  }
  // Each edge holds one attachment, so a new one replaces the old. A Kind::None is stored like any
  // other and in that way detaches the edge.
  void attach(QWidget* w, Edge e, const Attach& a) {
    attachments_[w][e] = a;
    relayout();
  }
  void setDivisions(int n) {
    // Positions are divided by this number, so it must not fall below 1.
    divisions_ = std::max(1, n);
    relayout();
  }
  int divisions() const { return divisions_; }
  // Finds the box that encloses the visible children at their current corners but natural sizes: a
  // child at x = 10 asking for 100 needs 110. Using the natural size keeps a stretched child from
  // holding the form at its present size.
  QSize sizeHint() const override {
    QSize s(0, 0);
    for (const auto& k : kids_)
      if (k && !k->isHidden()) {
        const QSize h = naturalSize(k);
        s = s.expandedTo(QSize(k->x() + h.width(), k->y() + h.height()));
      }
    return s.expandedTo(QSize(20, 20));
  }
  // Works out all rectangles first and applies them at the end. place() reads neighbours from the
  // map of results, so the outcome does not depend on where the widgets are on screen now.
  void relayout() {
    // The attachments of children deleted since go with them.
    for (auto it = attachments_.begin(); it != attachments_.end();) {
      // Compares addresses only; the key may belong to a deleted widget and must not be
      // dereferenced. The QPointer of a deleted child is null and matches no key, so its entry is
      // erased.
      const bool live = std::any_of(kids_.begin(), kids_.end(), [&](const QPointer<QWidget>& k) { return k == it->first; });
      it = live ? std::next(it) : attachments_.erase(it);
    }
    // Both collections serve the whole pass, so a child reached early through a neighbour is not
    // computed again.
    std::map<QWidget*, QRect> done;
    std::set<QWidget*> busy;
    for (const auto& k : kids_)
      if (k) place(k, done, busy);
    for (auto& [w, r] : done) w->setGeometry(r);
  }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    LayoutWidget::resizeEvent(e);
    // Edges tied to the right or bottom side, or to a position, depend on the form's size and move
    // with it.
    relayout();
  }
  // A child's size changed (its text, its -width): placed again.
  bool event(QEvent* e) override {
    if (e->type() == QEvent::LayoutRequest) relayout();
    // A child deleted: the others are placed again once it is gone, as a layout would be.
    if (e->type() == QEvent::ChildRemoved) QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
    return LayoutWidget::event(e);
  }
  // Reacts to a child without consuming the event, which goes on to the base class and the child.
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::LayoutRequest || e->type() == QEvent::ShowToParent || e->type() == QEvent::HideToParent)
      if (o->isWidgetType() && static_cast<QWidget*>(o)->parentWidget() == this) relayout();
    return LayoutWidget::eventFilter(o, e);
  }

 private:
  // What a child asks for: its -width and -height, else its own size hint.
  static QSize naturalSize(const QWidget* w) {
    // A plain widget with no layout has an invalid hint of -1 by -1, which is taken as 0 by 0.
    QSize h = w->sizeHint();
    if (!h.isValid()) h = QSize(0, 0);
    h = h.expandedTo(w->minimumSize()).boundedTo(w->maximumSize());
    // An explicit size overrides even the minimum and maximum: a hint of 80 with a minimum of 100
    // gives 100, but with mqWidth at 60 it gives 60.
    const QVariant aw = w->property("mqWidth"), ah = w->property("mqHeight");
    if (aw.isValid()) h.setWidth(aw.toInt());
    if (ah.isValid()) h.setHeight(ah.toInt());
    return h;
  }
  // Treats an edge with no entry and one stored as Kind::None alike, as a null pointer. It
  // searches without inserting, so asking leaves the map unchanged.
  const Attach* attachment(QWidget* w, Edge e) const {
    auto it = attachments_.find(w);
    if (it == attachments_.end()) return nullptr;
    auto a = it->second.find(e);
    return a == it->second.end() || a->second.kind == Kind::None ? nullptr : &a->second;
  }
  // Where an attached edge lies, or false when it leans on a child that cannot be placed.
  bool edgeAt(const Attach& a, Edge e, std::map<QWidget*, QRect>& done, std::set<QWidget*>& busy, int& at) {
    const bool horizontal = e == Left || e == Right;
    // Offsets of left and top edges count towards the right and bottom, those of right and bottom
    // edges the other way, so a positive offset normally leaves a gap.
    const bool nearSide = e == Left || e == Top;
    const int extent = horizontal ? width() : height();
    switch (a.kind) {
      // In a form 300 wide, an offset of 10 puts a left edge at 10 and a right edge at 290.
      case Kind::Form: at = nearSide ? a.offset : extent - a.offset; return true;
      // Measured from the far side: in a form 300 wide, an offset of 10 puts a left edge at 310
      // and a right edge at -10, both outside the form; negative offsets bring them inside.
      case Kind::OppositeForm: at = nearSide ? extent + a.offset : -a.offset; return true;
      // Multiplies before dividing, because 33 / 100 alone would be 0 in integers. In a form 300
      // wide, position 50 of 100 with offset 5 puts a left edge at 155 and a right edge at 145.
      case Kind::Position: at = extent * a.position / divisions_ + (nearSide ? a.offset : -a.offset); return true;
      case Kind::Control:
      case Kind::OppositeControl: {
        // The neighbour is placed first, through recursion, because this edge needs its final
        // rectangle. A deleted neighbour, one moved out of the form, or one still being placed
        // makes the edge count as unattached.
        if (!a.other || a.other->parentWidget() != this || !place(a.other, done, busy)) return false;
        const QRect r = done[a.other];
        const int lo = horizontal ? r.left() : r.top();
        // Not r.right() or r.bottom(), which for a QRect lie one pixel short of the actual edge.
        const int hi = horizontal ? r.left() + r.width() : r.top() + r.height();
        // With a neighbour spanning 40 to 100 and an offset of 5, Control puts a left edge at 105
        // and a right edge at 35, while OppositeControl puts them at 45 and 95.
        if (a.kind == Kind::Control)
          at = nearSide ? hi + a.offset : lo - a.offset;
        else
          at = nearSide ? lo + a.offset : hi - a.offset;
        return true;
      }
      // attachment() already filters out this kind; the case completes the switch and falls
      // through to false.
      case Kind::None: break;
    }
    return false;
  }
  // Computes one child's rectangle into done, placing the neighbours it leans on first. busy holds
  // the children on the current chain of recursion, which is what stops a loop.
  bool place(QWidget* w, std::map<QWidget*, QRect>& done, std::set<QWidget*>& busy) {
    if (done.count(w)) return true;
    // Two children attached to each other: placing A asks for B, B finds A busy and treats that
    // edge as unattached, so B is placed, and A then goes beside it.
    if (busy.count(w)) return false;
    busy.insert(w);
    const QSize natural = naturalSize(w);
    int pos[2], size[2];
    // Axis 0 is horizontal and axis 1 vertical; the same rules serve both, with left or top as the
    // near edge.
    for (int axis = 0; axis < 2; ++axis) {
      const Edge nearEdge = axis == 0 ? Left : Top, farEdge = axis == 0 ? Right : Bottom;
      const int hint = axis == 0 ? natural.width() : natural.height();
      int nearAt = 0, farAt = 0;
      const Attach* n = attachment(w, nearEdge);
      const Attach* f = attachment(w, farEdge);
      const bool hasNear = n && edgeAt(*n, nearEdge, done, busy, nearAt);
      const bool hasFar = f && edgeAt(*f, farEdge, done, busy, farAt);
      // Called whether or not both edges hold, so a child that loses one attachment also stops
      // stretching.
      ui::stretchAlong(w, axis == 0, hasNear && hasFar);
      if (hasNear && hasFar) {
        pos[axis] = nearAt;
        // If the far edge falls before the near one, as in a very small form, the size is 0
        // instead of negative.
        size[axis] = std::max(0, farAt - nearAt);
      } else if (hasNear) {
        pos[axis] = nearAt;
        size[axis] = hint;
      } else if (hasFar) {
        // Works back from the far edge: a right edge at 290 and a natural width of 80 give a left
        // of 210.
        pos[axis] = farAt - hint;
        size[axis] = hint;
      } else {
        pos[axis] = 0;
        size[axis] = hint;
      }
    }
    // Leaves the chain and enters done together, so later requests for this child find its
    // finished rectangle.
    busy.erase(w);
    done[w] = QRect(pos[0], pos[1], size[0], size[1]);
    return true;
  }
  std::vector<QPointer<QWidget>> kids_;
  // Keyed by bare address, which Qt can reuse for a new widget; that is why both add() and
  // relayout() drop entries that no longer apply.
  std::map<QWidget*, std::map<Edge, Attach>> attachments_;
  // With 100 divisions, positions read as percentages until -numberOfDivisions says otherwise.
  int divisions_ = 100;
};

Value formLayoutCmd(BuiltinCall& c) {
  Controls& reg = controlsOrFail(c);
  return layoutCommand<FormLayout>(
      c, "formLayout", [] { return new FormLayout(); },
      [&c, &reg](FormLayout* f, Control* form, bool) {
        const MArgDatabase& db = c.db;
        if (db.isFlagSet("-nd")) f->setDivisions(c.flagInt("-nd"));
        // A child of this form, by short name or path.
        auto child = [&](const std::string& name) -> QWidget* {
          // Looks among the form's own children first, so a short name used elsewhere in the
          // interface still finds the child of this form.
          for (Control* ch : form->children)
            if (ch->name == name || ch->path() == name || ("|" + ch->path()) == name)
              if (QWidget* w = ch->widget()) return w;
          // Other ways to spell a name are left to the registry, but its result counts only if
          // this form is the direct parent.
          if (Control* ch = reg.find(name))
            if (ch->parent == form)
              if (QWidget* w = ch->widget()) return w;
          // Nothing is returned after this line, so the lambda depends on fail not coming back;
          // edge below does too.
          c.fail("formLayout: '" + name + "' is not a child of " + form->name);
        };
        auto edge = [&](const std::string& name) {
          if (name == "top") return FormLayout::Top;
          if (name == "left") return FormLayout::Left;
          if (name == "bottom") return FormLayout::Bottom;
          if (name == "right") return FormLayout::Right;
          c.fail("formLayout: unknown edge '" + name + "' (top, left, bottom or right)");
        };
        struct Flag {
          const char* name;
          FormLayout::Kind kind;
        };
        // Flags are applied in the order of this table, not as typed. When two name the same edge
        // the later row wins: -attachNone undoes an -attachForm given in the same command.
        const Flag flags[] = {{"-af", FormLayout::Kind::Form},         {"-ac", FormLayout::Kind::Control},
                              {"-ap", FormLayout::Kind::Position},     {"-an", FormLayout::Kind::None},
                              {"-aof", FormLayout::Kind::OppositeForm}, {"-aoc", FormLayout::Kind::OppositeControl}};
        for (const Flag& fl : flags)
          for (unsigned i = 0; i < db.numberOfFlagUses(fl.name); ++i) {
            MArgList args;
            db.getFlagArgumentList(fl.name, i, args);
            QWidget* w = child(args.asString(0).asChar());
            FormLayout::Attach a;
            a.kind = fl.kind;
            // Arguments come as child, edge, offset, then neighbour or position. -attachNone has
            // only the first two, so reading a third must be skipped.
            if (fl.kind != FormLayout::Kind::None) a.offset = args.asInt(2);
            if (fl.kind == FormLayout::Kind::Position) a.position = args.asInt(3);
            if (fl.kind == FormLayout::Kind::Control || fl.kind == FormLayout::Kind::OppositeControl)
              a.other = child(args.asString(3).asChar());
            // Each attachment places the form again, so intermediate layouts occur; the one after
            // the last flag stands.
            f->attach(w, edge(args.asString(1).asChar()), a);
          }
      },
      [&c](FormLayout* f, Control*, Value& out) {
        if (c.db.isFlagSet("-nd")) out = Value(f->divisions());
        else return false;
        return true;
      });
}

// ---- tabLayout -------------------------------------------------------------------------------

// Each child is a tab, labelled with its short name until -tabLabel names it otherwise. A
// tab chosen on the tab bar runs the pre-select command first, then the select and change
// commands; selecting from MEL runs none.
class TabLayout : public LayoutWidget {
 public:
  TabLayout() {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName("tabs");
    tabs_->tabBar()->setObjectName("tabBar");
    col->addWidget(tabs_);
    // A click on the tab bar is reported before the current tab changes, which is what lets the
    // pre-select command run while the old tab is still showing.
    connect(tabs_->tabBar(), &QTabBar::tabBarClicked, this, [this](int i) {
      // The index is -1 for a click beside the tabs. A click on the current tab changes nothing,
      // so it must not leave a pending index behind.
      if (i < 0 || i == tabs_->currentIndex()) return;
      // Remembered so that the handler of currentChanged can recognise the change this click
      // brings about.
      pending_ = i;
      runControlCommand(preSelectCommand);
    });
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int i) {
      if (i != pending_) return;
      // Cleared before the scripts run, so a tab change made by one of them is not taken for the
      // click.
      pending_ = -1;
      runControlCommand(selectCommand);
      runControlCommand(changeCommand);
    });
  }
  ~TabLayout() override {
    // The tabs go with the widget after this part of it; their signals must not reach it.
    disconnect(tabs_, nullptr, this, nullptr);
    disconnect(tabs_->tabBar(), nullptr, this, nullptr);
  }
  // No setParent is needed, as addTab moves the child into the tab widget. Adding the first tab
  // makes it current and would emit currentChanged, so signals are blocked meanwhile.
  void add(QWidget* child) override {
    const QSignalBlocker quiet(tabs_);
    tabs_->addTab(child, child->objectName());
  }
  QTabWidget* tabs() const { return tabs_; }
  std::string changeCommand, selectCommand, preSelectCommand;

 private:
  QTabWidget* tabs_;
  // The index of the tab whose click awaits its change, or -1 when there is none.
  int pending_ = -1;
};

Value tabLayoutCmd(BuiltinCall& c) {
  Controls& reg = controlsOrFail(c);
  return layoutCommand<TabLayout>(
      c, "tabLayout", [] { return new TabLayout(); },
      [&c, &reg](TabLayout* t, Control* l, bool) {
        const MArgDatabase& db = c.db;
        QTabWidget* tabs = t->tabs();
        // Requires a direct child of this layout that really is one of its pages; a control of the
        // same name elsewhere is refused.
        auto indexOf = [&](const std::string& name) {
          Control* ch = reg.find(name);
          const int i = ch && ch->parent == l && ch->widget() ? tabs->indexOf(ch->widget()) : -1;
          if (i < 0) c.fail("tabLayout: '" + name + "' is not a tab of " + l->name);
          return i;
        };
        for (unsigned i = 0; i < db.numberOfFlagUses("-tl"); ++i) {
          MArgList args;
          db.getFlagArgumentList("-tl", i, args);
          tabs->setTabText(indexOf(args.asString(0).asChar()), qs(args.asString(1).asChar()));
        }
        for (unsigned i = 0; i < db.numberOfFlagUses("-tli"); ++i) {
          MArgList args;
          db.getFlagArgumentList("-tli", i, args);
          // Tabs count from 1 in the command and from 0 in Qt, so 1 to count() is the valid range,
          // and 2 renames the tab at index 1.
          const int index = args.asInt(0);
          if (index < 1 || index > tabs->count())
            c.fail("tabLayout: there is no tab " + std::to_string(index) + " (" + std::to_string(tabs->count()) + " tabs)");
          tabs->setTabText(index - 1, qs(args.asString(1).asChar()));
        }
        // Holds to the end of the function, so neither selection flag below lets currentChanged
        // out. Only the tab widget is silenced: it needs the signals of its own tab bar to switch
        // the page.
        const QSignalBlocker quiet(tabs);
        if (db.isFlagSet("-st")) tabs->setCurrentIndex(indexOf(c.flagString("-st")));
        if (db.isFlagSet("-sti")) {
          const int index = c.flagInt("-sti");
          if (index < 1 || index > tabs->count())
            c.fail("tabLayout: there is no tab " + std::to_string(index) + " (" + std::to_string(tabs->count()) + " tabs)");
          // Runs after -selectTab, so the index decides when both are given.
          tabs->setCurrentIndex(index - 1);
        }
        if (db.isFlagSet("-tv")) tabs->tabBar()->setVisible(boolFlag(c, "-tv"));
        if (db.isFlagSet("-cc")) t->changeCommand = c.flagString("-cc");
        if (db.isFlagSet("-sc")) t->selectCommand = c.flagString("-sc");
        if (db.isFlagSet("-psc")) t->preSelectCommand = c.flagString("-psc");
      },
      [&c, &reg](TabLayout* t, Control* l, Value& out) {
        const MArgDatabase& db = c.db;
        QTabWidget* tabs = t->tabs();
        // A query takes no tab name and returns all labels, in tab order.
        if (db.isFlagSet("-tl")) {
          std::vector<std::string> labels;
          for (int i = 0; i < tabs->count(); ++i) labels.push_back(ss(tabs->tabText(i)));
          out = Value(labels);
        } else if (db.isFlagSet("-st")) {
          // Goes from the page widget back to its control to answer the short name rather than the
          // label, and answers an empty string when no tab is current.
          Control* ch = reg.of(tabs->currentWidget());
          out = Value(ch && ch->parent == l ? ch->name : std::string());
        } else if (db.isFlagSet("-sti")) {
          // Without tabs Qt's index is -1, so the answer is 0.
          out = Value(tabs->currentIndex() + 1);
        } else if (db.isFlagSet("-tv")) {
          // Asks isHidden() because isVisible() would also be false while the window has not been
          // shown.
          out = Value(tabs->tabBar()->isHidden() ? 0 : 1);
        } else if (db.isFlagSet("-cc")) {
          out = Value(t->changeCommand);
        } else if (db.isFlagSet("-sc")) {
          out = Value(t->selectCommand);
        } else if (db.isFlagSet("-psc")) {
          out = Value(t->preSelectCommand);
        } else {
          return false;
        }
        return true;
      });
}

// ---- layout: what every layout answers -------------------------------------------------------

Value layoutCmd(BuiltinCall& c) {
  Controls& reg = controlsOrFail(c);
  // Answered before anything looks the layout up for editing, so a name that does not exist gives
  // 0 instead of an error.
  if (c.db.isFlagSet("-ex")) return Value(reg.find(objectName(c), {ControlKind::Layout}) ? 1 : 0);
  // This command works on layouts of every type but makes none, so a call without -query or -edit
  // has nothing to do.
  if (!c.db.isQuery() && !c.db.isEdit()) c.fail("layout: name a layout to query or edit (-q or -e)");
  // Restricted to layouts: a button's name is not accepted, even though the flags handled below
  // would suit it.
  Control* l = ui::findForEdit(c, reg, {}, {ControlKind::Layout});
  QWidget* w = l->widget();
  if (c.db.isQuery()) {
    Value out;
    // Answered here because the command does not go through layoutCommand, which does this for the
    // specific layouts.
    if (c.db.isFlagSet("-ca")) return ui::childArray(l);
    if (c.db.isFlagSet("-nch")) return Value(static_cast<int>(ui::childArray(l).size()));
    if (ui::queryCommonFlag(c, l, w, out)) return out;
    c.fail("layout: nothing to query");
  }
  ui::applyCommonFlags(c, l, w);
  // An edit answers the layout's full path, which stays usable where a short name is shared.
  return Value(l->path());
}

}  // namespace

// Each command gets a syntax of its own, because the same short flag differs between them: -cw
// takes one number for columnLayout but a column and a width for the grids, and -cc is the
// collapse command of a frame but the change command of tabs.
void registerLayoutBuiltins(Session& s) {
  {
    MSyntax sx = layoutSyntax();
    sx.addFlag("-adj", "-adjustableColumn", MSyntax::kBoolean);
    sx.addFlag("-rs", "-rowSpacing", MSyntax::kLong);
    sx.addFlag("-cw", "-columnWidth", MSyntax::kLong);
    sx.addFlag("-cal", "-columnAlign", MSyntax::kString);
    sx.addFlag("-cat", "-columnAttach", MSyntax::kString, MSyntax::kLong);
    sx.addFlag("-co", "-columnOffset", MSyntax::kString, MSyntax::kLong);
    addBuiltin(s, "columnLayout", sx, columnLayoutCmd);
  }
  // Runs twice, for rowLayout and then rowColumnLayout, which share the flags up to the test of
  // rowColumn.
  for (bool rowColumn : {false, true}) {
    MSyntax sx = layoutSyntax();
    sx.addFlag("-nc", "-numberOfColumns", MSyntax::kLong);
    sx.addFlag("-cw", "-columnWidth", MSyntax::kLong, MSyntax::kLong);
    sx.makeFlagMultiUse("-cw");
    sx.addFlag("-cal", "-columnAlign", MSyntax::kLong, MSyntax::kString);
    sx.makeFlagMultiUse("-cal");
    sx.addFlag("-adj", "-adjustableColumn", MSyntax::kLong);
    // Attachments and offsets of the columns are read and have no effect: children sit in
    // their cells, aligned as -columnAlign says.
    sx.addFlag("-cat", "-columnAttach", MSyntax::kLong, MSyntax::kString, MSyntax::kLong);
    sx.makeFlagMultiUse("-cat");
    sx.addFlag("-co", "-columnOffset", MSyntax::kLong, MSyntax::kString, MSyntax::kLong);
    sx.makeFlagMultiUse("-co");
    sx.addFlag("-rat", "-rowAttach", MSyntax::kLong, MSyntax::kString, MSyntax::kLong);
    sx.makeFlagMultiUse("-rat");
    if (rowColumn) {
      sx.addFlag("-nr", "-numberOfRows", MSyntax::kLong);
      sx.addFlag("-rh", "-rowHeight", MSyntax::kLong, MSyntax::kLong);
      sx.makeFlagMultiUse("-rh");
      sx.addFlag("-cs", "-columnSpacing", MSyntax::kLong, MSyntax::kLong);
      sx.makeFlagMultiUse("-cs");
      sx.addFlag("-rs", "-rowSpacing", MSyntax::kLong, MSyntax::kLong);
      sx.makeFlagMultiUse("-rs");
      addBuiltin(s, "rowColumnLayout", sx, rowColumnLayoutCmd);
      // Skips the numbered flags and the registration below, which belong to rowLayout alone.
      continue;
    }
    for (int n = 1; n <= 6; ++n) {
      const std::string k = std::to_string(n);
      const MSyntax::MArgType i = MSyntax::kLong, t = MSyntax::kString, no = MSyntax::kNoArg;
      // Builds flags with as many arguments as their digit: for n = 3 this is -cw3 / -columnWidth3
      // with three integers, and kNoArg fills the other places.
      sx.addFlag(("-cw" + k).c_str(), ("-columnWidth" + k).c_str(), i, n > 1 ? i : no, n > 2 ? i : no, n > 3 ? i : no,
                 n > 4 ? i : no, n > 5 ? i : no);
      // One argument whatever the digit, matching how rowLayoutCmd reads a single column number
      // from it.
      sx.addFlag(("-ad" + k).c_str(), ("-adjustableColumn" + k).c_str(), i);
      sx.addFlag(("-cl" + k).c_str(), ("-columnAlign" + k).c_str(), t, n > 1 ? t : no, n > 2 ? t : no, n > 3 ? t : no,
                 n > 4 ? t : no, n > 5 ? t : no);
      sx.addFlag(("-ct" + k).c_str(), ("-columnAttach" + k).c_str(), t, n > 1 ? t : no, n > 2 ? t : no, n > 3 ? t : no,
                 n > 4 ? t : no, n > 5 ? t : no);
      sx.addFlag(("-co" + k).c_str(), ("-columnOffset" + k).c_str(), i, n > 1 ? i : no, n > 2 ? i : no, n > 3 ? i : no,
                 n > 4 ? i : no, n > 5 ? i : no);
    }
    addBuiltin(s, "rowLayout", sx, rowLayoutCmd);
  }
  {
    MSyntax sx = layoutSyntax();
    sx.addFlag("-l", "-label", MSyntax::kString);
    sx.addFlag("-lv", "-labelVisible", MSyntax::kBoolean);
    // Close to the next flag in spelling but different in meaning: -cll permits collapsing by
    // click, -cl sets the state.
    sx.addFlag("-cll", "-collapsable", MSyntax::kBoolean);
    sx.addFlag("-cl", "-collapse", MSyntax::kBoolean);
    sx.addFlag("-cc", "-collapseCommand", MSyntax::kString);
    sx.addFlag("-ec", "-expandCommand", MSyntax::kString);
    sx.addFlag("-pcc", "-preCollapseCommand", MSyntax::kString);
    sx.addFlag("-mw", "-marginWidth", MSyntax::kLong);
    sx.addFlag("-mh", "-marginHeight", MSyntax::kLong);
    // The border flags are obsolete in the host; read, with no effect.
    sx.addFlag("-bs", "-borderStyle", MSyntax::kString);
    sx.addFlag("-bv", "-borderVisible", MSyntax::kBoolean);
    addBuiltin(s, "frameLayout", sx, frameLayoutCmd);
  }
  {
    MSyntax sx = layoutSyntax();
    sx.addFlag("-cr", "-childResizable", MSyntax::kBoolean);
    sx.addFlag("-hst", "-horizontalScrollBarThickness", MSyntax::kLong);
    sx.addFlag("-vst", "-verticalScrollBarThickness", MSyntax::kLong);
    sx.addFlag("-sbp", "-scrollByPixel", MSyntax::kString, MSyntax::kLong);
    // This flag and the two after it take no argument, as they are only read back in a query.
    sx.addFlag("-sav", "-scrollAreaValue");
    sx.addFlag("-saw", "-scrollAreaWidth");
    sx.addFlag("-sah", "-scrollAreaHeight");
    addBuiltin(s, "scrollLayout", sx, scrollLayoutCmd);
  }
  {
    MSyntax sx = layoutSyntax();
    sx.addFlag("-nd", "-numberOfDivisions", MSyntax::kLong);
    sx.addFlag("-af", "-attachForm", MSyntax::kString, MSyntax::kString, MSyntax::kLong);
    // The argument order here is the one formLayoutCmd reads by index: child 0, edge 1, offset 2,
    // neighbour 3. A change on one side needs the same change on the other.
    sx.addFlag("-ac", "-attachControl", MSyntax::kString, MSyntax::kString, MSyntax::kLong, MSyntax::kString);
    sx.addFlag("-ap", "-attachPosition", MSyntax::kString, MSyntax::kString, MSyntax::kLong, MSyntax::kLong);
    sx.addFlag("-an", "-attachNone", MSyntax::kString, MSyntax::kString);
    sx.addFlag("-aof", "-attachOppositeForm", MSyntax::kString, MSyntax::kString, MSyntax::kLong);
    sx.addFlag("-aoc", "-attachOppositeControl", MSyntax::kString, MSyntax::kString, MSyntax::kLong, MSyntax::kString);
    // Multi-use is essential here, since one command usually attaches several edges of several
    // children.
    for (const char* f : {"-af", "-ac", "-ap", "-an", "-aof", "-aoc"}) sx.makeFlagMultiUse(f);
    addBuiltin(s, "formLayout", sx, formLayoutCmd);
  }
  {
    MSyntax sx = layoutSyntax();
    // Multi-use, so one command can label several tabs, each use giving the child and its label.
    sx.addFlag("-tl", "-tabLabel", MSyntax::kString, MSyntax::kString);
    sx.makeFlagMultiUse("-tl");
    sx.addFlag("-tli", "-tabLabelIndex", MSyntax::kLong, MSyntax::kString);
    sx.makeFlagMultiUse("-tli");
    sx.addFlag("-st", "-selectTab", MSyntax::kString);
    sx.addFlag("-sti", "-selectTabIndex", MSyntax::kLong);
    sx.addFlag("-tv", "-tabsVisible", MSyntax::kBoolean);
    sx.addFlag("-cc", "-changeCommand", MSyntax::kString);
    sx.addFlag("-sc", "-selectCommand", MSyntax::kString);
    sx.addFlag("-psc", "-preSelectCommand", MSyntax::kString);
    sx.addFlag("-imw", "-innerMarginWidth", MSyntax::kLong);
    sx.addFlag("-imh", "-innerMarginHeight", MSyntax::kLong);
    sx.addFlag("-scr", "-scrollable", MSyntax::kBoolean);
    addBuiltin(s, "tabLayout", sx, tabLayoutCmd);
  }
  {
    // Only the flags common to all layouts, since the command may be given a layout of any type.
    MSyntax sx = layoutSyntax();
    addBuiltin(s, "layout", sx, layoutCmd);
  }
}

}  // namespace mqhost
