#pragma once

namespace corvel::mirel
{
/** What an editor shares with the surfaces painted inside it: whether the user is resizing it right now, and the
    scale their images were last rendered at (0 until a surface stores one; above 0 it marks that surface images
    are in use). The editor holds it; surfaces find it among their parents, so they know nothing of the editor.
*/
struct PlateScaleState
{
    bool liveResize = false;
    float plateScale = 0.0f;

protected:
    ~PlateScaleState() = default; // held only as a base of an editor, never deleted through this type
};
} // namespace corvel::mirel
