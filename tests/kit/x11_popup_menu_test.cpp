// The option menu's pop-up list drawn by the kit: its layout in columns, check marks, highlight and
// keyboard movement; and on X11 the modal list itself, shown under the menu and answering a user's
// click, Escape, click outside or keys while the editor's thread waits in its nested loop.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/kit/headless_window.h"
#include "platform/kit/popup_menu_view.h"
#include "tests/kit/kit_fixture.h"
#include "tests/kit/x11_fixture.h"

namespace {

// The highlight behind the hovered entry and the list's background; the drawing test counts pixels
// of exactly these values, so they must match what the kit's view paints.
constexpr CColor kHover{48, 96, 176, 255};
constexpr CColor kBack{238, 238, 238, 255};

// Seven entries: the "-" title sets the last field, which makes entry 2 a separator; entry 4 is
// disabled and entry 1 is checked and current. The anchor is 140 wide (150 - 10), which is the
// width a single column takes.
kit::PopupMenuRequest sevenEntries(std::int32_t itemsPerColumn) {
  kit::PopupMenuRequest request;
  for (const char* title : {"Init", "Warm", "-", "Bright", "Dark", "Wide", "Narrow"})
    request.entries.push_back({title, true, false, std::string(title) == "-"});
  request.entries[4].enabled = false;
  request.entries[1].checked = true;
  request.current = 1;
  request.itemsPerColumn = itemsPerColumn;
  request.anchor = CRect(10, 10, 150, 30);
  return request;
}

// The image starts black, so any pixel the view leaves undrawn stays black and shows up as a wrong
// colour in the counts and comparisons.
kit::Image render(kit::PopupMenuView& view) {
  kit::Image image(kit::toPixel(view.getWidth()), kit::toPixel(view.getHeight()), kBlackCColor);
  CDrawContext context(image);
  view.draw(&context);
  return image;
}

// Counts pixels equal to colour in all four channels over the half-open area, from left/top up to
// but not including right/bottom.
int countColour(const kit::Image& image, const CRect& area, CColor colour) {
  int count = 0;
  for (int y = kit::toPixel(area.top); y < kit::toPixel(area.bottom); ++y)
    for (int x = kit::toPixel(area.left); x < kit::toPixel(area.right); ++x) count += image.pixel(x, y) == colour;
  return count;
}

// Entry i sits in column i / rows, row i % rows. With 7 entries, 3 per column gives 3 columns of 3
// rows, and 4 per column gives 2 columns of 4. Any value of 7 or more gives one column of 7, as
// does -1.
TEST(PopupMenuView, EntriesFillColumnsTopToBottom) {
  struct Case {
    std::int32_t itemsPerColumn;
    std::int32_t columns;
    std::int32_t rows;
  } cases[] = {{-1, 1, 7}, {3, 3, 3}, {4, 2, 4}, {7, 1, 7}, {20, 1, 7}};
  for (const Case& c : cases) {
    const auto view = makeOwned<kit::PopupMenuView>(sevenEntries(c.itemsPerColumn));
    EXPECT_EQ(view->getNbColumns(), c.columns) << c.itemsPerColumn;
    EXPECT_EQ(view->getRowsPerColumn(), c.rows) << c.itemsPerColumn;
    for (std::int32_t i = 0; i < view->getNbEntries(); ++i) {
      const CRect rect = view->entryRect(i);
      EXPECT_TRUE(view->getViewSize().contains(rect)) << i;
      EXPECT_EQ(view->entryAt(rect.getCenter()), i) << "per column " << c.itemsPerColumn << ", entry " << i;
      EXPECT_EQ(view->entryAt(CPoint(rect.left, rect.top)), i) << "the top-left pixel belongs to the entry";
      // Not the first in its column, so entry i - 1 lies directly above it.
      if (i % c.rows != 0) {
        EXPECT_EQ(rect.top, view->entryRect(i - 1).bottom) << "rows follow each other";
      }
      // Entry i - rows is on the same row one column to the left.
      if (i >= c.rows) {
        EXPECT_GE(rect.left, view->entryRect(i - c.rows).right) << "the next column lies right";
      }
    }
  }

  const auto columns = makeOwned<kit::PopupMenuView>(sevenEntries(3));
  // With 3 per column, entry 6 is alone in the third column, so a point below it falls in an empty
  // cell and hits no entry.
  EXPECT_EQ(columns->entryAt(columns->entryRect(6).getCenter() + CPoint(0, 30)), -1) << "below the last column's end";
  EXPECT_EQ(columns->entryAt(CPoint(-1, 5)), -1);
  EXPECT_EQ(columns->entryAt(CPoint(columns->getWidth() + 1, 5)), -1);
  // An index past the last entry gives an empty rectangle rather than a made-up place.
  EXPECT_EQ(columns->entryRect(7), CRect());

  const auto single = makeOwned<kit::PopupMenuView>(sevenEntries(-1));
  EXPECT_EQ(single->getWidth(), 140) << "a single column is as wide as the menu control";
  EXPECT_GT(columns->getWidth(), single->getWidth());
}

TEST(PopupMenuView, HighlightSkipsWhatCannotBeChosen) {
  const auto view = makeOwned<kit::PopupMenuView>(sevenEntries(-1));
  EXPECT_EQ(view->getHovered(), 1) << "opens on the current entry";
  EXPECT_FALSE(view->isSelectable(2)) << "separator";
  EXPECT_FALSE(view->isSelectable(4)) << "disabled";
  // Hovering an entry that cannot be chosen clears the highlight to -1 instead of keeping it.
  view->setHovered(2);
  EXPECT_EQ(view->getHovered(), -1);
  struct Step {
    std::int32_t from;
    std::int32_t step;
    std::int32_t to;
  } steps[] = {{1, 1, 3}, {3, 1, 5}, {6, -1, 5}, {5, -1, 3}, {6, 1, 0}, {0, -1, 6}, {-1, 1, 0}, {-1, -1, 6}, {0, 3, 5}};
  for (const Step& s : steps) {
    view->setHovered(s.from);
    view->moveHover(s.step);
    EXPECT_EQ(view->getHovered(), s.to) << s.from << " by " << s.step;
  }

  // With no entry that can be chosen, moving the highlight leaves it at -1.
  kit::PopupMenuRequest nothing;
  nothing.entries = {{"-", true, false, true}, {"Off", false, false, false}};
  const auto empty = makeOwned<kit::PopupMenuView>(nothing);
  empty->moveHover(1);
  EXPECT_EQ(empty->getHovered(), -1);
}

TEST(PopupMenuView, DrawsHighlightCheckMarksAndGreyedEntries) {
  const auto view = makeOwned<kit::PopupMenuView>(sevenEntries(-1));
  view->setHovered(3);
  const kit::Image image = render(*view);
  // The check-mark column: the leftmost 16 pixels of an entry.
  const auto checkArea = [&](std::int32_t i) {
    CRect area = view->entryRect(i);
    return area.setWidth(16);
  };
  // Every pixel of the hovered entry is either the highlight or its white text.
  EXPECT_EQ(countColour(image, view->entryRect(3), kHover) + countColour(image, view->entryRect(3), kWhiteCColor),
            view->entryRect(3).getWidth() * view->entryRect(3).getHeight())
      << "the hovered entry is highlight and white text only";
  for (std::int32_t i : {0, 1, 2, 4, 5, 6}) EXPECT_EQ(countColour(image, view->entryRect(i), kHover), 0) << i;
  EXPECT_GT(countColour(image, view->entryRect(1), kBack), 0);
  // All single-column entries have the same size, so the size of entry 1's check area also serves
  // for entry 0's.
  const int checkArea1 = static_cast<int>(checkArea(1).getWidth() * checkArea(1).getHeight());
  EXPECT_LT(countColour(image, checkArea(1), kBack), checkArea1) << "a check mark on the checked entry";
  EXPECT_EQ(countColour(image, checkArea(0), kBack), checkArea1) << "none on the others";
  EXPECT_GT(countColour(image, view->entryRect(4), CColor{150, 150, 150, 255}), 0) << "disabled text is grey";
  EXPECT_GT(countColour(image, view->entryRect(2), CColor{170, 170, 170, 255}), 0) << "a separator line";
  EXPECT_EQ(image.pixel(0, 0), (CColor{90, 90, 90, 255})) << "a border";
}

// An option menu in an X11 editor; a user on a thread of its own answers the pop-up while the
// editor's thread sits in the pop-up's loop.
class X11PopupTest : public x11test::X11Test {
 protected:
  // 80 wide, so the pop-up is expected at (20, 40), just below the menu, and 80 wide.
  static constexpr CRect kMenuRect{20, 20, 100, 40};

  // The base returns early both on a skip and on a failed assertion, and neither stops this
  // override, so both are checked here before using the display.
  void SetUp() override {
    X11Test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    open([this](CFrame& f) { menu = addMenu(f, &listener); });
    // What the menu asks for, from a headless twin, to know what the list must look like.
    const auto twin =
        owned(new CFrame(CRect(0, 0, kWidth, kHeight), std::make_unique<kit::HeadlessWindow>(kWidth, kHeight)));
    addMenu(*twin, nullptr);
    kit::headlessWindowOf(twin.get())->click(kMenuRect.getCenter());
    request = kit::headlessWindowOf(twin.get())->menuRequests().at(0);
    twin->close();
  }

  // Entries 0–4: the "-" at index 2 is drawn as a line, Dark at index 4 is disabled and Warm at
  // index 1 is current. These indices drive every expectation below.
  static COptionMenu* addMenu(CFrame& frame, CControlListener* listener) {
    auto* added = new COptionMenu(kMenuRect, listener, 9, nullptr, nullptr, kCheckStyle);
    for (const char* title : {"Init", "Warm", "-", "Bright", "Dark"}) added->addEntry(title);
    added->getEntry(4)->setEnabled(false);
    added->setCurrent(1);
    frame.addView(added);
    return added;
  }

  // Clicks the menu and lets the user act on the pop-up once it shows.
  void withPopup(const std::function<void(const x11test::Connection&, Window, kit::PopupMenuView&)>& act) {
    // The user works on a connection of its own, because the editor's thread stays inside
    // frame->idle() in the pop-up's loop until the pop-up closes. finished is what lets idleUntil
    // return.
    std::atomic<bool> finished = false;
    std::thread user([&] {
      const x11test::Connection connection;
      Window popup = 0;
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
      while (!(popup = connection.findPopup()) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (popup) {
        const auto view = makeOwned<kit::PopupMenuView>(request);
        const kit::Image expected = render(*view);
        while (std::chrono::steady_clock::now() < end) {
          // The server may show the pop-up a little after mapping it, so the comparison is retried
          // until it matches or the 3 s run out.
          shownMismatches = x11test::countMismatches(connection.screenshot(popup, expected.width(), expected.height()),
                                                     expected, firstMismatch);
          if (shownMismatches == 0) break;
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        XWindowAttributes attributes{};
        XGetWindowAttributes(connection.get(), popup, &attributes);
        popupSize = CPoint(attributes.width, attributes.height);
        int x = 0;
        int y = 0;
        Window under = 0;
        // Window ids are the server's, so the user's connection can measure the pop-up's origin in
        // the editor's child window.
        XTranslateCoordinates(connection.get(), popup, child(), 0, 0, &x, &y, &under);
        popupOrigin = CPoint(x, y);
        act(connection, popup, *view);
        const auto gone = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (connection.findPopup() && std::chrono::steady_clock::now() < gone)
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      // Escape is sent if the pop-up is still open after act, so that the editor's thread leaves
      // its loop and join() can return. If no pop-up ever appeared, shownMismatches stays -1 and
      // the check below fails.
      if (connection.findPopup()) {
        stuck = true;
        connection.type(XK_Escape);  // never leave the editor's thread in the loop
      }
      finished = true;
    });
    const CPoint centre = kMenuRect.getCenter();
    host.click(child(), static_cast<int>(centre.x), static_cast<int>(centre.y));
    // Ten seconds, longer than the user's 3 s wait for the pop-up plus the 2 s wait for it to
    // close.
    idleUntil([&] { return finished.load(); }, 10000);
    user.join();
    EXPECT_FALSE(stuck) << "the pop-up closed";
    EXPECT_EQ(shownMismatches, 0) << "the pop-up shows the kit's rendering; first difference at " << firstMismatch;
  }

  COptionMenu* menu = nullptr;
  kittest::RecordingListener listener;
  kit::PopupMenuRequest request;
  int shownMismatches = -1;
  std::string firstMismatch;
  CPoint popupOrigin;
  CPoint popupSize;
  bool stuck = false;
};

TEST_F(X11PopupTest, ShowsUnderTheMenuAndAClickChooses) {
  withPopup([](const x11test::Connection& user, Window popup, kit::PopupMenuView& view) {
    const CPoint bright = view.entryRect(3).getCenter();
    // The pointer goes over the entry before the press so that the press lands on it.
    user.moveTo(popup, static_cast<int>(bright.x), static_cast<int>(bright.y));
    user.click(popup, static_cast<int>(bright.x), static_cast<int>(bright.y));
  });
  EXPECT_EQ(popupOrigin, CPoint(kMenuRect.left, kMenuRect.bottom)) << "in the editor's coordinates";
  EXPECT_EQ(popupSize, makeOwned<kit::PopupMenuView>(request)->getViewSize().getSize());
  EXPECT_EQ(popupSize.x, kMenuRect.getWidth()) << "short titles: as wide as the menu";
  EXPECT_EQ(menu->getCurrentIndex(), 3);
  EXPECT_EQ(listener.values, std::vector<float>{3.0f});
  EXPECT_FALSE(menu->isPopupOpen());
}

TEST_F(X11PopupTest, DismissedOrRefusedChoicesChangeNothing) {
  using Action = std::function<void(const x11test::Connection&, Window, kit::PopupMenuView&)>;
  struct Case {
    const char* name;
    Action act;
  } cases[] = {
      {"Escape", [](const x11test::Connection& user, Window, kit::PopupMenuView&) { user.type(XK_Escape); }},
      {"a click outside",
       [](const x11test::Connection& user, Window, kit::PopupMenuView&) { user.click(user.root(), 5, 5); }},
      {"a disabled entry, then Escape",
       [](const x11test::Connection& user, Window popup, kit::PopupMenuView& view) {
         const CPoint dark = view.entryRect(4).getCenter();
         const CPoint line = view.entryRect(2).getCenter();
         // Clicks on the disabled entry and on the separator must neither choose nor close the
         // pop-up; Escape then closes it.
         user.click(popup, static_cast<int>(dark.x), static_cast<int>(dark.y));
         user.click(popup, static_cast<int>(line.x), static_cast<int>(line.y));
         std::this_thread::sleep_for(std::chrono::milliseconds(100));
         if (!user.findPopup()) return;  // closed: the failure shows in the menu's value
         user.type(XK_Escape);
       }},
  };
  // Each case opens the pop-up again on the same menu; the value stays 1 and the listener hears
  // nothing in every case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    withPopup(c.act);
    EXPECT_EQ(menu->getCurrentIndex(), 1);
    EXPECT_TRUE(listener.values.empty());
  }
}

TEST_F(X11PopupTest, KeysMoveTheHighlightAndReturnChooses) {
  withPopup([](const x11test::Connection& user, Window, kit::PopupMenuView&) {
    // Starting from the current entry 1, so this Down skips the separator at 2.
    user.type(XK_Down);  // over the separator to Bright
    // Entry 4 is disabled and the last of five, so the highlight wraps round to entry 0.
    user.type(XK_Down);  // over the disabled Dark, round to Init
    user.type(XK_Return);
  });
  EXPECT_EQ(menu->getCurrentIndex(), 0);
  EXPECT_EQ(listener.values, std::vector<float>{0.0f});
}

TEST_F(X11PopupTest, PressingOnTheMenuAndDraggingToAnEntryChoosesOnRelease) {
  const CPoint centre = kMenuRect.getCenter();
  std::atomic<bool> finished = false;
  std::thread user([&] {
    const x11test::Connection connection;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    Window popup = 0;
    while (!(popup = connection.findPopup()) && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (popup) {
      const auto view = makeOwned<kit::PopupMenuView>(request);
      const CPoint init = view->entryRect(0).getCenter();
      connection.moveTo(popup, static_cast<int>(init.x), static_cast<int>(init.y));
      connection.button(popup, static_cast<int>(init.x), static_cast<int>(init.y), Button1, false);
    } else {
      // No pop-up appeared: release the button anyway, so it is not left down for later tests.
      connection.button(connection.root(), 0, 0, Button1, false);
    }
    finished = true;
  });
  // Press only: the pop-up opens with the button still held, and the user thread's release over
  // Init makes the choice.
  host.button(child(), static_cast<int>(centre.x), static_cast<int>(centre.y), Button1, true);
  // The release can finish before the editor's thread has closed the pop-up, so both conditions
  // are awaited.
  idleUntil([&] { return finished.load() && !menu->isPopupOpen(); }, 10000);
  user.join();
  EXPECT_EQ(menu->getCurrentIndex(), 0);
}

}  // namespace
