// The desktop benchmarks' start: messages go to standard error instead of boxes.
#pragma once

#include <cstdio>

#include "app/MessageBox.h"

namespace ravlo {

inline void printMessagesToStderr() {
    setMessageHandler([](const QString& text, QMessageBox::Icon, QMessageBox::StandardButtons) {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        return QMessageBox::Ok;
    });
}

}  // namespace ravlo
