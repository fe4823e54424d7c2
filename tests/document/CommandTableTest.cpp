/*
 * Checks the command table, the enable rules and the parameter store against each other and
 * against the operation catalogue. Menus and tool bars yield command ids, each id leads through
 * the table to a caption, a run mode, an owner and sometimes an operation text, and that text must
 * parse into an operation with its arguments. The rules are then asked about hand-built contexts,
 * and the store is filled, refused and reset. Each test builds its own image, contexts and store,
 * so the tests can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "document/core/CommandRules.h"
#include "document/core/CommandTable.h"
#include "document/core/ParameterStore.h"
#include "tests/TestUtil.h"

namespace ravlo {
namespace {

using C = CommandId;

// Walks the menu tree depth first and adds to ids without clearing it, so several menus can be
// gathered into one set. Entries of another kind add no id of their own, but their children are
// still visited.
void collectMenu(const std::vector<MenuItem>& items, std::set<C>& ids) {
    for (const MenuItem& item : items) {
        if (item.kind == MenuItem::Item) ids.insert(item.id);
        collectMenu(item.children, ids);
    }
}

}  // namespace

// Compares two sets in both directions: an id placed in a menu or bar must exist in the table, and
// a table entry must be placed somewhere. Adding a command therefore means touching both sides.
TEST(CommandTable, EveryCommandIsReachableAndEveryReferenceExists) {
    std::set<C> ids;
    // insert() reports false in second when the id is already there, which is how a command listed
    // twice is caught while the set is being filled.
    for (const Command& c : commandTable()) EXPECT_TRUE(ids.insert(c.id).second) << "twice: " << commandNumber(c.id);
    std::set<C> reachable;
    collectMenu(menuResource(128), reachable);
    collectMenu(menuResource(129), reachable);
    // C::None marks a gap in a bar and has no table entry, so it is left out before the lookup
    // below.
    for (int bar : {128, 171, 176, 178})
        for (C id : toolBarCommands(bar))
            if (id != C::None) reachable.insert(id);
    for (C id : reachable) EXPECT_TRUE(findCommand(id)) << "unknown command " << commandNumber(id);
    for (C id : ids) EXPECT_TRUE(reachable.count(id)) << "command " << commandNumber(id) << " is in no menu or bar";
}

// Positions count the gaps too: index 5 is a gap and is part of the 36 entries. Inserting a button
// or a gap shifts the later indexes checked here.
TEST(CommandTable, ToolBarsKeepTheirOrder) {
    auto bar = toolBarCommands(128);
    ASSERT_EQ(bar.size(), 36u);
    EXPECT_EQ(bar[0], C::New);
    EXPECT_EQ(bar[4], C::Acquire);
    EXPECT_EQ(bar[5], C::None);
    EXPECT_EQ(bar[16], C::FitToWindow);
    EXPECT_EQ(bar[35], C::About);
    EXPECT_EQ(toolBarCommands(171).size(), 32u);
    EXPECT_EQ(toolBarCommands(178).back(), C::LineWidth5);
}

// The tab in a caption divides the label from the shortcut: "&Open...\tCtrl+O" gives the plain
// caption "Open...", without the ampersand, and for ZoomIn the accelerator text is "+". The
// trailing space of the alpha palette caption is part of the expected text.
TEST(CommandTable, CaptionsRunModesAndOwners) {
    EXPECT_STREQ(findCommand(C::Open)->caption, "&Open...\tCtrl+O");
    EXPECT_EQ(plainCaption(findCommand(C::Open)->caption), "Open...");
    EXPECT_EQ(acceleratorText(findCommand(C::ZoomIn)->caption), "+");
    EXPECT_STREQ(findCommand(C::AlphaPaletteToggle)->caption, "Toggle Alpha Palette ");
    EXPECT_EQ(findCommand(C::Mirror)->run, RunMode::Worker);
    EXPECT_EQ(findCommand(C::Crop)->enable, EnableRule::Selection);
    EXPECT_EQ(findCommand(C::PreviousFrame)->enable, EnableRule::Frames);
    EXPECT_EQ(findCommand(C::New)->owner, Owner::App);
    EXPECT_EQ(findCommand(C::Cascade)->owner, Owner::Frame);
    EXPECT_EQ(findCommand(C::ZoomIn)->owner, Owner::View);
    EXPECT_EQ(findCommand(C::Lighten)->owner, Owner::Document);
    // Compares pointers, so looking up by number and by id must lead to the very same table entry,
    // not to an equal copy. An unknown number gives a null pointer.
    EXPECT_EQ(findCommandNumber(commandNumber(C::Rotate)), findCommand(C::Rotate));
    EXPECT_EQ(findCommandNumber(1), nullptr);
}

// Every operation a command names is in the catalogue (or still to come in a later family),
// and every fixed value parses.
TEST(CommandTable, FixedValuesParseAndNameTheirOperation) {
    const struct {
        C id;
        const char* operation;
        std::vector<double> values;
    } cases[] = {
        {C::Lighten, "light", {10, 0}},          {C::Darken, "light", {-10, 0}},
        {C::MoreContrast, "light", {0, 10}},     {C::LessContrast, "light", {0, -10}},
        {C::MoreSaturationHsl, "saturate", {25, 1}}, {C::MoreSaturationYuv, "saturate", {25, 2}},
        {C::LessSaturation, "saturate", {-20, 2}},   {C::Stretch2Cut, "stretch", {2, 0.005}},
        {C::AdaptiveThreshold, "adaptive-threshold", {0, 64, 0, 0.5}},
    };
    for (const auto& c : cases) {
        const Command* command = findCommand(c.id);
        const kit::Operation* op = nullptr;
        kit::OpArgs args;
        std::string error;
        ASSERT_TRUE(kit::parseOperation(command->operation, op, args, error)) << error;
        EXPECT_STREQ(op->name, c.operation);
        // Only the leading arguments listed in the case are compared; further parameters of the
        // operation are not looked at.
        for (size_t i = 0; i < c.values.size(); ++i) EXPECT_DOUBLE_EQ(args[i], c.values[i]) << command->operation;
    }
    for (const Command& command : commandTable()) {
        // Commands without an operation text, and those whose operation name the catalogue does
        // not know, are passed over, so a misspelt name is not caught here but only for the cases
        // listed above.
        if (!command.operation || !kit::findOperation(operationName(command))) continue;
        const kit::Operation* op = nullptr;
        kit::OpArgs args;
        std::string error;
        // A text without '=' carries no fixed values, so there is nothing to parse for it.
        if (std::string_view(command.operation).find('=') != std::string_view::npos) {
            EXPECT_TRUE(kit::parseOperation(command.operation, op, args, error)) << command.operation << ": " << error;
        }
    }
}

// Runs each rule against three contexts: a document with an image, the same one while busy, and an
// empty context. ActiveDocument stays allowed while busy because it asks only for a document,
// whereas Standard, Undo and FitToWindow are refused.
TEST(CommandRules, BusyAndMissingImagesDisableImageCommands) {
    kit::Image image = testutil::makeColourImage(4, 4);
    CommandContext idle{true, &image};
    // Undo is the one extra flag set, so Redo and Selection must come out false even in the idle
    // context.
    idle.canUndo = true;
    CommandContext busy = idle;
    busy.busy = true;
    CommandContext none;
    const struct {
        EnableRule rule;
        bool idle, busy, none;
    } cases[] = {
        {EnableRule::Always, true, true, true},       {EnableRule::Standard, true, false, false},
        {EnableRule::Alpha, false, false, false},     {EnableRule::Undo, true, false, false},
        {EnableRule::Redo, false, false, false},      {EnableRule::ActiveDocument, true, true, false},
        {EnableRule::FitToWindow, true, false, false}, {EnableRule::Selection, false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ruleAllows(c.rule, idle), c.idle) << int(c.rule);
        EXPECT_EQ(ruleAllows(c.rule, busy), c.busy) << int(c.rule);
        EXPECT_EQ(ruleAllows(c.rule, none), c.none) << int(c.rule);
    }
    // The context points at this image, so the new alpha channel is seen without building the
    // context again.
    image.alphaCreate();
    EXPECT_TRUE(ruleAllows(EnableRule::Alpha, idle));
    EXPECT_TRUE(ruleAllows(EnableRule::TransIndexOrAlpha, idle));
}

TEST(ParameterStore, StartsFromTheCatalogueAndKeepsCheckedValues) {
    ParameterStore store;
    EXPECT_DOUBLE_EQ(store.value("rotate", "angle"), 12.345);
    EXPECT_DOUBLE_EQ(store.value("skew", "x"), 5.5);
    // NaN stands for "no value here", both for a parameter that depends on the image and for a
    // name the operation lacks. Test it with isnan, since NaN never compares equal.
    EXPECT_TRUE(std::isnan(store.value("resample", "w")));  // twice the image's width
    EXPECT_TRUE(std::isnan(store.value("rotate", "nothing")));

    EXPECT_TRUE(store.setValue("rotate", "angle", -30));
    // A refused value returns false and leaves the old one in place: the level is still 128 after
    // 300 was tried.
    EXPECT_FALSE(store.setValue("threshold", "level", 300));  // out of range: kept
    EXPECT_FALSE(store.setValue("rotate", "interp", 7));      // no such choice
    EXPECT_FALSE(store.setValue("spin", "angle", 1));
    EXPECT_DOUBLE_EQ(store.value("threshold", "level"), 128);

    const kit::Operation* rotate = kit::findOperation("rotate");
    kit::OpArgs args = store.args(*rotate);
    EXPECT_DOUBLE_EQ(args[0], -30);
    EXPECT_EQ(args.given, rotate->params.size());
    // Values left to the image are not given, so the operation computes them.
    const kit::Operation* resample = kit::findOperation("resample");
    // given counts the arguments that are really set. It is 0 while the sizes are left to the
    // image and becomes 1 once a width of 640 is stored.
    EXPECT_EQ(store.args(*resample).given, 0u);
    EXPECT_TRUE(store.setValue("resample", "w", 640));
    EXPECT_EQ(store.args(*resample).given, 1u);

    // The last argument is the fallback for a key that was not stored yet. After 0 is stored the
    // same call returns 0, so a stored zero is not mistaken for a missing value.
    EXPECT_DOUBLE_EQ(store.dialogValue("resample", "keep-ratio", 1), 1);
    store.setDialogValue("resample", "keep-ratio", 0);
    EXPECT_DOUBLE_EQ(store.dialogValue("resample", "keep-ratio", 1), 0);
    // Reset drops both kinds of value: the angle returns to the catalogue's 12.345 and the dialog
    // value to its fallback.
    store.reset();
    EXPECT_DOUBLE_EQ(store.value("rotate", "angle"), 12.345);
    EXPECT_DOUBLE_EQ(store.dialogValue("resample", "keep-ratio", 1), 1);
}

}  // namespace ravlo
