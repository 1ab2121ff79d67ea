// Option menus and file selectors answered from the headless window's scripts, and timers on its
// fake clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/kit/kit.h"
#include "tests/kit/kit_fixture.h"

namespace {

using kittest::FrameTest;
using kittest::RecordingListener;

// Puts the option menu inside a container offset by (20, 10), so the menu's frame rectangle
// differs from its own size; the anchor check in the first test depends on this offset.
class MenuTest : public FrameTest {
 protected:
  MenuTest() {
    auto* page = add(new CViewContainer(CRect(20, 10, 200, 100)));
    // With three entries and current set to 1, "Warm" starts checked and the menu's values run
    // from 0 to 2.
    menu = add(new COptionMenu(CRect(10, 10, 60, 30), &listener, 71, nullptr, nullptr, kCheckStyle), page);
    for (const char* title : {"Init", "Warm", "Bright"}) menu->addEntry(title);
    menu->setNbItemsPerColumn(15);
    menu->setCurrent(1);
  }

  COptionMenu* menu;
};

TEST_F(MenuTest, AChosenEntryBecomesCurrentAndTellsTheListener) {
  window->scriptMenuChoice(2);
  // The click at (40, 30) lands inside the menu's frame rectangle (30, 20, 80, 40); the scripted
  // answer is used up during the press, so the menu asks for no moved or up events.
  EXPECT_EQ(window->mouseDown(CPoint(40, 30)), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
  EXPECT_EQ(menu->getValue(), 2.0f);
  EXPECT_EQ(menu->getCurrentIndex(), 2);
  EXPECT_STREQ(menu->getCurrent()->getTitle(), "Bright");
  EXPECT_EQ(menu->getLastResult(), 2);
  EXPECT_EQ(listener.values, std::vector<float>{2.0f});
  EXPECT_EQ(listener.begins, 1);
  EXPECT_EQ(listener.ends, 1);

  ASSERT_EQ(window->menuRequests().size(), 1u);
  const kit::PopupMenuRequest& request = window->menuRequests()[0];
  ASSERT_EQ(request.entries.size(), 3u);
  EXPECT_EQ(request.entries[1].title, "Warm");
  EXPECT_EQ(request.current, 1);
  EXPECT_TRUE(request.entries[1].checked) << "the check style marks the current entry";
  EXPECT_FALSE(request.entries[2].checked);
  EXPECT_EQ(request.itemsPerColumn, 15);
  // The anchor is the menu's own rectangle (10, 10, 60, 30) moved by the page's origin (20, 10)
  // into frame coordinates.
  EXPECT_EQ(request.anchor, CRect(30, 20, 80, 40));
}

TEST_F(MenuTest, DismissedDisabledOrSeparatorChoicesChangeNothing) {
  menu->addSeparator();
  menu->getEntry(0)->setEnabled(false);
  // Four answers, one per click: dismissed, the disabled entry 0, the separator appended at index
  // 3, and index 9, past all four entries.
  for (std::optional<std::int32_t> answer : {std::optional<std::int32_t>(), std::optional<std::int32_t>(0),
                                             std::optional<std::int32_t>(3), std::optional<std::int32_t>(9)})
    window->scriptMenuChoice(answer);
  for (int i = 0; i < 5; ++i) window->click(CPoint(40, 30));  // the last one finds the script empty
  // Every click still opens a request, including the fifth with an empty script, yet none changes
  // the current entry or reaches the listener.
  EXPECT_EQ(window->menuRequests().size(), 5u);
  EXPECT_EQ(menu->getCurrentIndex(), 1);
  EXPECT_TRUE(listener.values.empty());
  EXPECT_TRUE(window->menuRequests()[0].entries[3].separator);
  EXPECT_FALSE(window->menuRequests()[0].entries[0].enabled);
}

TEST_F(MenuTest, EntriesCanBeRenamedAndTheMenuCanDrawNothing) {
  menu->getEntry(1)->setTitle("Renamed");
  EXPECT_STREQ(menu->getCurrent()->getTitle(), "Renamed");
  log.clear();
  frame->idle();
  // log.of keeps only the records drawn by the menu, so the renamed title must come from the
  // menu's own drawing.
  const auto drawn = log.of(menu);
  EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(), [](const auto& r) { return r.text == "Renamed"; }));

  menu->setStyle(kPopupStyle | kCheckStyle | kNoTextStyle | kNoDrawStyle);
  EXPECT_EQ(menu->getStyle(), 0x1E00);
  log.clear();
  frame->idle();
  // With the no-draw flag among the style bits, an idle pass logs nothing for the menu.
  EXPECT_TRUE(log.of(menu).empty());
  EXPECT_TRUE(menu->removeEntry(0));
  EXPECT_EQ(menu->getNbEntries(), 2);
  // Removing one of three entries leaves two, and the maximum value follows as the last index, 1.
  EXPECT_EQ(menu->getMax(), 1.0f);
}

TEST_F(FrameTest, FileSelectorAnswersFromTheScript) {
  // A selector cannot be created without a frame.
  EXPECT_FALSE(CNewFileSelector::create(nullptr));

  const auto selector = CNewFileSelector::create(frame.get(), CNewFileSelector::kSelectSaveFile);
  ASSERT_TRUE(selector);
  selector->setTitle("Save preset");
  selector->setInitialDirectory("/home/user/presets/");
  selector->setDefaultSaveName("Warm.voq");
  selector->setDefaultExtension({"VOQ Preset", "voq"});
  selector->addFileExtension({"VOQ Preset", "voq"});

  // Two paths are scripted, but the selector does not allow several files, so only the first is
  // kept.
  window->scriptFileChoice({"/home/user/presets/Bright.voq", "/home/user/presets/Other.voq"});
  ASSERT_TRUE(selector->runModal());
  ASSERT_EQ(selector->getNumSelectedFiles(), 1) << "one file unless several are allowed";
  EXPECT_STREQ(selector->getSelectedFile(0), "/home/user/presets/Bright.voq");
  // Index 1 is past the single selection, so it yields a null pointer rather than the second
  // scripted path.
  EXPECT_EQ(selector->getSelectedFile(1), nullptr);

  ASSERT_EQ(window->fileRequests().size(), 1u);
  const kit::FileSelectorRequest& request = window->fileRequests()[0];
  EXPECT_EQ(request.style, kit::FileSelectorRequest::Style::Save);
  EXPECT_EQ(request.title, "Save preset");
  EXPECT_EQ(request.initialDirectory, "/home/user/presets/");
  EXPECT_EQ(request.defaultSaveName, "Warm.voq");
  EXPECT_EQ(request.extensions, (std::vector<CFileExtension>{{"VOQ Preset", "voq"}}));
  EXPECT_EQ(request.defaultExtension, (CFileExtension{"VOQ Preset", "voq"}));

  // The first run used up the script, so a second run cancels and clears the earlier selection.
  EXPECT_FALSE(selector->runModal()) << "an empty script cancels";
  EXPECT_EQ(selector->getNumSelectedFiles(), 0);
}

TEST_F(FrameTest, TimersFireOnTheFakeClockAtTheirOwnTimes) {
  std::vector<std::pair<char, std::uint64_t>> fired;
  const auto fast = makeOwned<CVSTGUITimer>(frame.get(), [&](CVSTGUITimer*) {
    fired.push_back({'f', window->currentTimeMs()});
  }, 10);
  const auto slow = makeOwned<CVSTGUITimer>(frame.get(), [&](CVSTGUITimer*) {
    fired.push_back({'s', window->currentTimeMs()});
  }, 25);
  EXPECT_TRUE(fast->isRunning());

  window->advance(9);
  EXPECT_TRUE(fired.empty());
  // From 9 to 50 ms the fast timer fires at 10, 20, 30, 40 and 50 and the slow one at 25 and 50;
  // the clock moves only inside advance.
  window->advance(41);
  using Fired = std::vector<std::pair<char, std::uint64_t>>;
  EXPECT_EQ(fired, (Fired{{'f', 10}, {'f', 20}, {'s', 25}, {'f', 30}, {'f', 40}, {'f', 50}, {'s', 50}}));
  EXPECT_EQ(window->currentTimeMs(), 50u);

  fired.clear();
  slow->stop();
  EXPECT_FALSE(slow->isRunning());
  // Changing the period at 50 ms restarts the count from then, so the timer next fires at 150 and
  // 250, not at multiples of 100.
  fast->setFireTime(100);
  window->advance(250);
  EXPECT_EQ(fired, (Fired{{'f', 150}, {'f', 250}})) << "a new period starts from the change";
}

TEST_F(FrameTest, TimersMayStopOrReleaseThemselvesAndOutliveTheirFrame) {
  int ticks = 0;
  // Created with new and never held by an owning pointer, this timer's one reference is dropped by
  // forget inside its own callback.
  auto* once = new CVSTGUITimer(frame.get(), [&](CVSTGUITimer* timer) {
    ++ticks;
    timer->stop();
    timer->forget();  // the last reference
  }, 50);
  (void)once;
  window->advance(200);
  // Over 200 ms a 50 ms timer would be due four times; stopping in the first callback leaves one
  // tick.
  EXPECT_EQ(ticks, 1);

  int idles = 0;
  const auto idle = makeOwned<CVSTGUITimer>(frame.get(), [&](CVSTGUITimer*) { ++idles; }, 50);
  frame->close();
  // The window belongs to the closed frame; nulling frame also keeps the fixture's destructor from
  // closing it a second time.
  window = nullptr;
  frame = nullptr;
  EXPECT_FALSE(idle->isRunning());
  // A timer whose frame has closed cannot be restarted, and it never fired because the clock was
  // not advanced.
  EXPECT_FALSE(idle->start());
  EXPECT_EQ(idles, 0);

  // A timer made with no frame does not run at all.
  const auto orphan = makeOwned<CVSTGUITimer>(nullptr, [&](CVSTGUITimer*) {}, 50);
  EXPECT_FALSE(orphan->isRunning());
}

}  // namespace
