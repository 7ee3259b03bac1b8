#pragma once
// glm's camera for the default perspective of display nodes: 55 degrees
// over the width of its area, centred on a point of the stage, looking
// along +z with the screen's y down; and the model matrix of a turned node.

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

namespace coreplayer::test {

struct GlmView {
    glm::mat4 camera;
    glm::mat4 projection;
    glm::vec4 viewport;
    float centreY;

    // The perspective's area is 'width' pixels wide around (cx, cy).
    GlmView(float width, float cx, float cy)
    {
        const float fov = glm::radians(55.0f);
        const float focal = width / 2 / std::tan(fov / 2);
        const glm::vec3 centre(cx, cy, 0);
        camera = glm::lookAt(centre - glm::vec3(0, 0, focal), centre, glm::vec3(0, -1, 0));
        projection = glm::perspective(fov, 1.0f, 1.0f, 10000.0f);
        // The viewport is the square of that width around the centre.
        viewport = glm::vec4(cx - width / 2, cy - width / 2, width, width);
        centreY = cy;
    }
    // The stage point of a point of the model's plane z = 0 (pixels).
    glm::vec2 project(const glm::mat4& model, double lx, double ly) const
    {
        const glm::vec3 win = glm::project(glm::vec3(float(lx), float(ly), 0), camera * model, projection, viewport);
        return {win.x, 2 * centreY - win.y};
    }
    // The point of the model's plane z = 0 under a stage point: the ray
    // between glm::unProject's points at depths 0 and 1, met with the plane.
    glm::dvec2 unproject(const glm::mat4& model, double sx, double sy) const
    {
        const glm::dvec3 win0(sx, 2 * double(centreY) - sy, 0.0), win1(win0.x, win0.y, 1.0);
        const glm::dmat4 modelView(camera * model), perspective(projection);
        const glm::dvec4 area(viewport);
        const glm::dvec3 a = glm::unProject(win0, modelView, perspective, area);
        const glm::dvec3 b = glm::unProject(win1, modelView, perspective, area);
        const double t = -a.z / (b.z - a.z);
        return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
    }
};

// The model matrix of a node at (x, y) pixels of 'outer' turned by
// rotationZ, then rotationY, then rotationX (degrees), as the geometry
// properties compose them.
inline glm::mat4 turned(glm::mat4 outer, double x, double y, double rx, double ry, double rz = 0)
{
    glm::mat4 m = glm::translate(outer, glm::vec3(float(x), float(y), 0));
    m = glm::rotate(m, glm::radians(float(rz)), glm::vec3(0, 0, 1));
    m = glm::rotate(m, glm::radians(float(ry)), glm::vec3(0, 1, 0));
    return glm::rotate(m, glm::radians(float(rx)), glm::vec3(1, 0, 0));
}

} // namespace coreplayer::test
