#pragma once

#include <QByteArray>
#include <optional>

// What the case printed and whether it passed when run as nobody.
struct NobodyRun {
    bool passed = false;
    QByteArray output;
};

// Permissions bind every user but the superuser, and the tests may run as
// root (CI does). A case about what cannot be written calls this first: as
// root it runs this very case (function and data row) again in a copy of the
// test program, as the user nobody through setpriv, with a home and a
// temporary folder of that user's own, so the case builds its fixture where
// it can reach it; and returns how that went. As anyone else it returns
// nothing, and the case runs here.
std::optional<NobodyRun> RunAsNobodyWhenRoot();
