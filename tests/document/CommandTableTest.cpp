#include <gtest/gtest.h>

#include <set>

#include "document/core/CommandTable.h"
#include "document/core/WorkerOperations.h"

namespace ravlo {
namespace {

void collectMenu(const std::vector<MenuItem>& items, std::set<int>& ids) {
    for (const MenuItem& item : items) {
        if (item.kind == MenuItem::Item) ids.insert(item.id);
        collectMenu(item.children, ids);
    }
}

}  // namespace

TEST(CommandTable, EveryCommandIsReachableAndEveryReferenceExists) {
    std::set<int> ids;
    for (const Command& c : commandTable()) EXPECT_TRUE(ids.insert(c.id).second) << "twice: " << c.id;
    std::set<int> reachable;
    collectMenu(menuResource(128), reachable);
    collectMenu(menuResource(129), reachable);
    for (int bar : {128, 171, 176, 178})
        for (int id : toolBarCommands(bar))
            if (id) reachable.insert(id);
    for (int id : reachable) EXPECT_TRUE(findCommand(id)) << "unknown command " << id;
    for (int id : ids) EXPECT_TRUE(reachable.count(id)) << "command " << id << " is in no menu or bar";
}

TEST(CommandTable, ToolBarsKeepTheirOrder) {
    auto bar = toolBarCommands(128);
    ASSERT_EQ(bar.size(), 35u);
    EXPECT_EQ(bar[0], 57600);
    EXPECT_EQ(bar[4], 32825);
    EXPECT_EQ(bar[5], 0);
    EXPECT_EQ(bar[34], 57664);
    EXPECT_EQ(toolBarCommands(171).size(), 32u);
    EXPECT_EQ(toolBarCommands(178).back(), 33046);
}

TEST(CommandTable, CaptionsAndRunModes) {
    EXPECT_STREQ(findCommand(57601)->caption, "&Open...\tCtrl+O");
    EXPECT_EQ(plainCaption(findCommand(57601)->caption), "Open...");
    EXPECT_EQ(acceleratorText(findCommand(32786)->caption), "+");
    EXPECT_STREQ(findCommand(32853)->caption, "Toggle Alpha Palette ");
    EXPECT_EQ(findCommand(32774)->run, RunMode::Worker);
    EXPECT_EQ(findCommand(32848)->enable, EnableRule::Selection);
    EXPECT_EQ(findCommand(33029)->enable, EnableRule::Frames);
    // Every command that runs on the worker and has no dialog has its operation.
    for (int id : {32774, 32775, 32855, 32856, 32777, 32778, 32809, 32810, 32811, 32900, 32890, 32891})
        EXPECT_TRUE(hasWorkerOperation(id)) << id;
}

}  // namespace ravlo
