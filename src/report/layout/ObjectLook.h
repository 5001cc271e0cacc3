// What a prepared object takes from its view beyond position and plain text: frame styles and
// per-side lines, shadow, gradient fill, highlight conditions, tagged text, rotation and the
// other memo text options, picture transparency, and the views drawn as pictures or formatted
// text (bar codes, rich text, gradients). Band layout calls these while it builds each object.
#pragma once

#include "report/layout/PreparedReport.h"

namespace vgn::report {

class Interpreter;
class MemoView;
class PictureView;
class View;

class ObjectLook
{
public:
    // The memo's own text options, read from its attributes once for many printings.
    struct TextOptions
    {
        double lineSpacing = 2;
        bool htmlTags = false;
        double rotation = 0;
        bool underlines = false;
        bool rightToLeft = false;
        double paragraphGap = 0;
        bool autoWidth = false;
        bool breakWords = false;
    };
    static TextOptions textOptions(const MemoView& memo);

    // Frame.Style, Frame.<Side>Line.*, Frame.DropShadow, FillType="ftGradient".
    static void applyFrameAndFill(const View& view, PreparedObject& o);
    // After the memo's text is expanded and broken: Highlight conditions, AllowHTMLTags,
    // Rotation, Underlines, AutoWidth, WordBreak, ParagraphGap, RTLReading; lines are broken again where
    // these change them. Script errors in a condition pass through.
    static void applyText(const MemoView& memo, const TextOptions& options, Interpreter& in, PreparedObject& o);
    // Transparent and TransparentColor.
    static void applyPicture(const PictureView& picture, PreparedObject& o);
    // Bar codes, rich text and gradients; false for a view that is none of these. Throws
    // PreparationError naming the object for a bar code that cannot be drawn.
    static bool prepareOther(const View& view, Interpreter& in, PreparedObject& o);
};

} // namespace vgn::report
