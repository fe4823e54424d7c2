/*
 * Decides whether a command may be used now, from its enabling rule and a snapshot of the
 * program's state. Most rules build on one base condition, computed first: a document that is not
 * busy and has a valid image. Such a rule then adds its own test, while the few others look at the
 * document alone or at nothing.
 */
#include "document/core/CommandRules.h"

namespace ravlo {

bool ruleAllows(EnableRule rule, const CommandContext& c) {
    // Busy first: while a command runs the worker owns the image's contents.
    const kit::Image* image = c.image;
    // Null is tested before isValid(), and the cases below keep that order: standard comes first
    // in each &&, so a null image is never dereferenced.
    const bool standard = c.hasDocument && !c.busy && image && image->isValid();
    switch (rule) {
    case EnableRule::Always: return true;
    case EnableRule::Standard: return standard;
    case EnableRule::Alpha: return standard && image->hasAlpha();
    case EnableRule::AlphaPalette: return standard && image->info().alphaPaletteEnabled;
    case EnableRule::AlphaOrAlphaPalette: return standard && (image->hasAlpha() || image->info().alphaPaletteEnabled);
    case EnableRule::TransIndex: return standard && image->transIndex() >= 0;
    case EnableRule::TransIndexOrAlpha: return standard && (image->transIndex() >= 0 || image->hasAlpha());
    case EnableRule::Selection: return standard && image->hasSelection();
    case EnableRule::Frames: return standard && c.framesInMemory;
    case EnableRule::Palette: return standard && image->numColors() > 0;
    case EnableRule::ZoomIn: return standard && c.canZoomIn;
    case EnableRule::ZoomOut: return standard && c.canZoomOut;
    case EnableRule::ZoomNormal: return standard && c.canZoomNormal;
    case EnableRule::FitToWindow: return standard && !c.stretch;
    case EnableRule::ViewMode: return true;
    case EnableRule::Undo: return standard && c.canUndo;
    case EnableRule::Redo: return standard && c.canRedo;
    case EnableRule::ActiveDocument: return c.hasDocument;
    }
    return false;
}

}  // namespace ravlo
