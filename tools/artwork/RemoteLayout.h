#pragma once

#include <QRect>
#include <QSize>

#include <array>

// Where the remote's controls sit on its window, in pixels at 96 dots per inch (the window's
// twips divided by 15). The skin background is drawn around these places: the faces are
// separate pictures laid over it, so the background frames them instead of containing them.
namespace layout {

constexpr int WindowWidth = 187;     // 2805 twips
constexpr int ExpandedHeight = 238;  // 3570 twips
constexpr int TitleHeight = 18;      // 270 twips: all that shows while collapsed

constexpr QRect TitleCaption{2, 2, 153, 17};
constexpr QRect ExpandButton{145, 1, 20, 16};
constexpr QRect CloseButton{166, 1, 20, 16};
constexpr QRect StatusLine{8, 66, 113, 17};
constexpr QRect ConnectFace{123, 64, 56, 17};

constexpr QSize WideFaceSize{171, 25};
constexpr QSize ConnectFaceSize{56, 17};
constexpr QSize SmallFaceSize{53, 17};

constexpr std::array<int, 4> WideFaceTops{88, 120, 152, 184};
constexpr int WideFaceLeft = 8;
constexpr std::array<int, 3> SmallFaceLefts{8, 67, 126};
constexpr int SmallFaceTop = 216;

constexpr QRect wideFace(int index) { return {QPoint(WideFaceLeft, WideFaceTops[index]), WideFaceSize}; }
constexpr QRect smallFace(int index) { return {QPoint(SmallFaceLefts[index], SmallFaceTop), SmallFaceSize}; }

enum class FaceKind { Wide, Connect, Small };

constexpr QRect firstPlaceOf(FaceKind kind)
{
    switch (kind) {
    case FaceKind::Wide: return wideFace(0);
    case FaceKind::Connect: return ConnectFace;
    case FaceKind::Small: return smallFace(0);
    }
    return {};
}

} // namespace layout
