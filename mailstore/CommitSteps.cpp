/*
 * Keeps one process-wide hook, empty until SetHook; Reached calls it only when set.
 */
#include "CommitSteps.h"

namespace CommitSteps {

namespace {

Hook& CurrentHook() {
    static Hook hook;
    return hook;
}

} // namespace

void SetHook(Hook hook) {
    CurrentHook() = std::move(hook);
}

void Reached(Step step, const QString& path) {
    if (const Hook& hook = CurrentHook())
        hook(step, path);
}

} // namespace CommitSteps
