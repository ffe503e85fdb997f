#include "skins/SkinApplier.h"

#include "platform/PictureBox.h"
#include "skins/core/SkinFolder.h"

#include <QWidget>
#include <array>

namespace SkinApplier {

namespace {

// A step either loads a file into a box (no box name meaning the window's own background)
// or gives a face the picture its holder has at that moment.
struct Step {
    enum Kind { Load, Take } kind;
    QString source;     // file name for a load, holder's object name for a take
    const char* target; // nullptr: the window's background
};

const std::array<Step, kStepCount>& steps()
{
    static const std::array<Step, kStepCount> table = {{
        {Step::Load, SkinFolder::kMainPicture, nullptr},
        {Step::Load, SkinFolder::kButtonOn, "PicButtonOn"},
        {Step::Load, SkinFolder::kButtonOff, "PicButtonOff"},
        {Step::Load, SkinFolder::kConnectOn, "PicConnectOn"},
        {Step::Load, SkinFolder::kConnectOff, "PicConnectOff"},
        {Step::Load, SkinFolder::kMiniButtonOn, "PicMiniButtonOn"},
        {Step::Load, SkinFolder::kMiniButtonOff, "PicMiniButtonOff"},
        {Step::Take, QStringLiteral("PicButtonOff"), "PicOpenTray"},
        {Step::Take, QStringLiteral("PicButtonOff"), "PicCloseTray"},
        {Step::Take, QStringLiteral("PicButtonOff"), "PicReboot"},
        {Step::Take, QStringLiteral("PicButtonOff"), "PicShutdown"},
        {Step::Take, QStringLiteral("PicConnectOff"), "PicConnect"},
        {Step::Take, QStringLiteral("PicMiniButtonOff"), "PicViewLog"},
        {Step::Take, QStringLiteral("PicMiniButtonOff"), "PicStartFTP"},
        {Step::Take, QStringLiteral("PicMiniButtonOff"), "PicSkin"},
    }};
    return table;
}

PictureBox* boxOf(QWidget* window, const char* name)
{
    if (!window)
        return nullptr;
    if (!name)
        return qobject_cast<PictureBox*>(window);
    return window->findChild<PictureBox*>(QLatin1String(name));
}

PictureBox* boxOf(QWidget* window, const QString& name)
{
    return window ? window->findChild<PictureBox*>(name) : nullptr;
}

bool run(const Step& step, QWidget* window, const QString& folder)
{
    PictureBox* target = boxOf(window, step.target);
    if (!target)
        return false;
    if (step.kind == Step::Take) {
        const PictureBox* holder = boxOf(window, step.source);
        if (!holder)
            return false;
        target->takePicture(*holder);
        return true;
    }
    const QString path = SkinFolder::fileIn(folder, step.source);
    if (path.isEmpty())
        return false;
    const Picture picture = Picture::load(path);
    if (picture.isNull())
        return false;
    target->setPicture(picture);
    return true;
}

} // namespace

Result apply(QWidget* mainWindow, const QString& folder, OnFailure onFailure)
{
    Result result;
    for (const Step& step : steps()) {
        if (run(step, mainWindow, folder))
            ++result.stepsDone;
        else if (onFailure == OnFailure::StopAtFailure)
            return result;
    }
    result.complete = result.stepsDone == kStepCount;
    return result;
}

} // namespace SkinApplier
