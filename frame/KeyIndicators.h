// The keyboard's lock indicators (Caps, Num, Scroll) for the status bar, read from the X
// server; all off where there is none.
#pragma once

namespace ravlo {

struct KeyIndicators {
    bool caps = false, num = false, scroll = false;
};

KeyIndicators readKeyIndicators();

}  // namespace ravlo
