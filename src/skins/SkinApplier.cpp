/*
 * Applies a skin by running one fixed table of steps in order against the main window. Each step
 * finds its target box, then loads a file into it or takes a holder's picture, and reports
 * success; apply() counts the successes and decides whether a failure ends the run.
 */
#include "skins/SkinApplier.h"

#include "platform/PictureBox.h"
#include "platform/WindowAccess.h"
#include "skins/core/SkinFolder.h"

#include <array>

namespace SkinApplier {

namespace {

// A step either loads a file into a box (no box meaning the window's own background) or gives
// a face the picture its holder has at that moment.
using Box = PictureBox* RemoteControls::*;
struct Step {
    enum Kind { Load, Take } kind;
    QString file; // for a load
    Box holder;   // for a take
    Box target;   // nullptr: the window's background
};

const std::array<Step, kStepCount>& steps()
{
    using R = RemoteControls;
    // Loads must precede takes, since a take uses whatever its holder has by then. Keep the
    // entries equal to kStepCount: a missing one would become a Load without a file name.
    static const std::array<Step, kStepCount> table = {{
        {Step::Load, SkinFolder::kMainPicture, nullptr, nullptr},
        {Step::Load, SkinFolder::kButtonOn, nullptr, &R::PicButtonOn},
        {Step::Load, SkinFolder::kButtonOff, nullptr, &R::PicButtonOff},
        {Step::Load, SkinFolder::kConnectOn, nullptr, &R::PicConnectOn},
        {Step::Load, SkinFolder::kConnectOff, nullptr, &R::PicConnectOff},
        {Step::Load, SkinFolder::kMiniButtonOn, nullptr, &R::PicMiniButtonOn},
        {Step::Load, SkinFolder::kMiniButtonOff, nullptr, &R::PicMiniButtonOff},
        {Step::Take, {}, &R::PicButtonOff, &R::PicOpenTray},
        {Step::Take, {}, &R::PicButtonOff, &R::PicCloseTray},
        {Step::Take, {}, &R::PicButtonOff, &R::PicReboot},
        {Step::Take, {}, &R::PicButtonOff, &R::PicShutdown},
        {Step::Take, {}, &R::PicConnectOff, &R::PicConnect},
        {Step::Take, {}, &R::PicMiniButtonOff, &R::PicViewLog},
        {Step::Take, {}, &R::PicMiniButtonOff, &R::PicStartFTP},
        {Step::Take, {}, &R::PicMiniButtonOff, &R::PicSkin},
    }};
    return table;
}

PictureBox* boxOf(RemoteControls* window, Box box)
{
    if (!window)
        return nullptr;
    // A null member pointer stands for the window's own background, so a step without a target
    // draws there.
    return box ? window->*box : window->widget();
}

bool run(const Step& step, RemoteControls* window, const QString& folder)
{
    PictureBox* target = boxOf(window, step.target);
    if (!target)
        return false;
    if (step.kind == Step::Take) {
        const PictureBox* holder = boxOf(window, step.holder);
        if (!holder)
            return false;
        target->takePicture(*holder);
        return true;
    }
    const QString path = SkinFolder::fileIn(folder, step.file);
    if (path.isEmpty())
        return false;
    const Picture picture = Picture::load(path);
    // Checked before the target is touched, so an unreadable file leaves the old picture on.
    if (picture.isNull())
        return false;
    target->setPicture(picture);
    return true;
}

} // namespace

Result apply(RemoteControls* mainWindow, const QString& folder, OnFailure onFailure)
{
    Result result;
    // If only the third step fails, StopAtFailure returns with stepsDone 2 and no face changed;
    // SkipStep ends with 14, the button faces taking the picture PicButtonOff already had.
    for (const Step& step : steps()) {
        if (run(step, mainWindow, folder))
            ++result.stepsDone;
        else if (onFailure == OnFailure::StopAtFailure)
            return result;
    }
    // Reached with failures too under SkipStep, hence the comparison.
    result.complete = result.stepsDone == kStepCount;
    return result;
}

} // namespace SkinApplier
