#pragma once
// A line's device-font runs drawn through the platform drawing context:
// FreeType's unhinted outlines of the installed face the run's engine face
// was opened from, each glyph at its pen, scaled to the run's size, slanted
// by 0.2 for a face with synthetic italic and turned by the run's rotation,
// then through the node's matrix to target pixels (less the target's
// origin). Device faces are the system faces (text/engine/systemfonts); any other
// face is not a device face.

#include "render/raster/primitives/Matrix.h"
#include "text/script/LineGlyphRuns.h"

#include <cstdint>

namespace platform::fontdraw { class DeviceDrawTarget; }

namespace coreplayer {

class DeviceGlyphRuns {
public:
    // 'nodeMatrix' maps the node's twips to sub-samples of 'antialias';
    // (originX, originY) is the target's top left in device pixels.
    DeviceGlyphRuns(platform::fontdraw::DeviceDrawTarget& target, const render::MATRIX& nodeMatrix, int32_t antialias, double originX,
        double originY);

    static bool isDeviceFace(const fontengine::FontFace* face);
    // False when the run's face has no FreeType face (nothing drawn).
    bool draw(const LineGlyphRun& run);

private:
    platform::fontdraw::DeviceDrawTarget& m_target;
    render::MATRIX m_matrix;
    double m_antialias;
    double m_originX, m_originY;
};

} // namespace coreplayer
