// The 3D side of display nodes: the perspective a node is seen with, the
// promotion of nodes between 3D nodes to 3D containers, and the 4 × 4
// matrices of a node chain, checked against glm.

#include "player/display/list/DisplayList.h"
#include "render/raster/projection3d/Projection3D.h"
#include "tests/player/display/RenderFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

using namespace coreplayer;
using namespace coreplayer::test;

namespace {

struct Node3DFixture : RenderFixture {
    Node3DFixture()
    {
        // The root of a movie is a stage root.
        root()->setCharacter(character(kCharStageRoot), false);
    }
    // A sprite at (tx, ty) twips.
    SObject* at(SObject* parent, int32_t depth, const char* name, int32_t tx, int32_t ty)
    {
        return sprite(parent, depth, name, tx, ty);
    }
    static const Surface3D& record(const SObject* n) { return *n->aux().cacheSurface->surface3D(); }
    static Surface3D& record(SObject* n) { return *n->aux().cacheSurface->surface3D(); }
};

render::Matrix44 fromGlm(const glm::mat4& g)
{
    render::Matrix44 m;
    std::memcpy(m.m, glm::value_ptr(g), sizeof m.m);
    return m;
}

void expectNear(const render::Matrix44& got, const glm::mat4& want)
{
    const float* w = glm::value_ptr(want);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(got[i], w[i], 1e-5 * std::max(1.0f, std::fabs(w[i]))) << "element " << i;
}

bool isIdentity(const render::Matrix44& m)
{
    return std::memcmp(m.m, render::Matrix3DMath::identity().m, sizeof m.m) == 0;
}

TEST(Node3D, PerspectiveIsTheNearestOwnedElseTheStageRootsDefaultElseNone)
{
    Node3DFixture f;
    SObject* a = f.at(nullptr, 1, "a", 0, 0);
    SObject* b = f.at(a, 1, "b", 0, 0);
    SObject* c = f.at(b, 1, "c", 0, 0);

    // No projection up to the stage root: the default, 55 degrees centred
    // on 500 x 500 pixels without a movie frame.
    const render::Projection3D* def = c->getPerspectiveProjection();
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def, &f.list->defaultProjection());
    EXPECT_FLOAT_EQ(def->centerX, 250.0f);
    EXPECT_FLOAT_EQ(def->centerY, 250.0f);
    EXPECT_DOUBLE_EQ(def->fieldOfView, 55.0 * M_PI / 180.0);

    // Centred on the movie's frame once it is known.
    f.list->setMovieFrame(render::SRECT { 0, 550 * 20, 0, 400 * 20 });
    EXPECT_FLOAT_EQ(c->getPerspectiveProjection()->centerX, 275.0f);
    EXPECT_FLOAT_EQ(c->getPerspectiveProjection()->centerY, 200.0f);

    // The nearest projection on the way up wins.
    render::MATRIX unit;
    render::MATRIX::setIdentity(unit, false);
    const render::Projection3D wide(90.0, unit, 4, render::SRECT { 0, 2000, 0, 2000 });
    const render::Projection3D narrow(20.0, unit, 4, render::SRECT { 0, 2000, 0, 2000 });
    a->setPerspectiveProjection(&wide);
    b->setPerspectiveProjection(&narrow);
    EXPECT_DOUBLE_EQ(c->getPerspectiveProjection()->fieldOfView, narrow.fieldOfView);
    b->setPerspectiveProjection(nullptr);
    EXPECT_DOUBLE_EQ(c->getPerspectiveProjection()->fieldOfView, wide.fieldOfView);

    // A subtree that is not under a stage root has none.
    SObject* loose = SObject::create(f.gc, f.player);
    SObject* under = SObject::create(f.gc, f.player);
    loose->insertChild(under, 1);
    EXPECT_EQ(under->getPerspectiveProjection(), nullptr);
    loose->setPerspectiveProjection(&wide);
    EXPECT_DOUBLE_EQ(under->getPerspectiveProjection()->fieldOfView, wide.fieldOfView);
    loose->deleteChildren(nullptr, false);
    loose->release();
}

// root -> top (3D) -> middle (2-D, moved) -> leaf; the leaf is given a 3D
// matrix. Either promotion route makes the middle node a 3D container.
TEST(Node3D, NodesBetweenTwo3DNodesBecomeContainers)
{
    enum class Route { FromLeaf, FromTop };
    for (Route route : { Route::FromLeaf, Route::FromTop }) {
        SCOPED_TRACE(route == Route::FromLeaf ? "ancestors of the leaf" : "descendants of the top");
        Node3DFixture f;
        SObject* top = f.at(nullptr, 1, "top", 0, 0);
        SObject* middle = f.at(top, 1, "middle", 300, -140);
        SObject* sibling = f.at(top, 2, "sibling", 20, 20);
        SObject* leaf = f.at(middle, 1, "leaf", 60, 0);
        top->make3DContainer();
        leaf->make3DContainer();
        f.player->displayTree().threeDInUse = false;
        middle->clearFlags(SObject::kChangeBits);

        EXPECT_FALSE(middle->is3D());
        if (route == Route::FromLeaf)
            leaf->onMatrixChanged(leaf->findAncestorWith3D());
        else
            top->onMatrixChanged(top->findAncestorWith3D());

        ASSERT_TRUE(middle->is3D());
        const render::Matrix44& m = Node3DFixture::record(middle).matrix;
        expectNear(m, glm::translate(glm::mat4(1.0f), glm::vec3(300.0f, -140.0f, 0.0f)));
        EXPECT_FALSE(Node3DFixture::record(middle).matrixValid);
        EXPECT_TRUE(render::MATRIX::isIdentity(middle->matrix()));
        EXPECT_TRUE(middle->flags() & SObject::kChanged);
        EXPECT_EQ(middle->aux().cacheSurface->threeDFlags() & 0x30, 0x30u);
        EXPECT_TRUE(f.player->displayTree().threeDInUse);
        EXPECT_TRUE(f.list->holds3DContent());
        EXPECT_EQ(leaf->findAncestorWith3D(), middle);
        // A node with no 3D node below it stays 2-D.
        EXPECT_FALSE(sibling->is3D());
    }
}

TEST(Node3D, NoContainerWithout3DAncestorAndAContainerIsMadeOnce)
{
    Node3DFixture f;
    SObject* middle = f.at(nullptr, 1, "middle", 100, 0);
    SObject* leaf = f.at(middle, 1, "leaf", 0, 0);
    leaf->make3DContainer();
    leaf->onMatrixChanged(leaf->findAncestorWith3D());
    EXPECT_FALSE(middle->is3D());
    EXPECT_TRUE(middle->promote3DDescendants(nullptr));
    EXPECT_FALSE(middle->is3D());

    // Making a 3D node a container again keeps its 3D matrix.
    Node3DFixture::record(leaf).matrix = fromGlm(glm::scale(glm::mat4(1.0f), glm::vec3(2.0f)));
    leaf->matrix().tx = 999;
    leaf->make3DContainer();
    expectNear(Node3DFixture::record(leaf).matrix, glm::scale(glm::mat4(1.0f), glm::vec3(2.0f)));
    EXPECT_EQ(leaf->matrix().tx, 999);
}

TEST(Node3D, RootMatrixIsTheSurfaceMatrixInSubsamplesOrNothing)
{
    Node3DFixture f;
    render::Matrix44 out = fromGlm(glm::mat4(3.0f));
    EXPECT_EQ(f.root()->getMatrix3D(out), 0);
    EXPECT_TRUE(isIdentity(out));

    f.root()->make3DContainer();
    const glm::mat4 own = glm::translate(glm::mat4(1.0f), glm::vec3(40.0f, 80.0f, 12.0f))
        * glm::rotate(glm::mat4(1.0f), 0.3f, glm::vec3(1.0f, 0.0f, 0.0f));
    Node3DFixture::record(f.root()).matrix = fromGlm(own);
    ASSERT_EQ(f.root()->getMatrix3D(out), 1);
    const float s = float(Node3DFixture::kAntialias) / 20.0f;
    expectNear(out, own * glm::scale(glm::mat4(1.0f), glm::vec3(s)));
}

// root (stage root) -> container (3D, own projection, at 100, 50 px) ->
// child (3D, at 20 px, rotated 45 degrees about y).
TEST(Node3D, ConcatenatedMatrixOfAChainMatchesGlm)
{
    Node3DFixture f;
    SObject* container = f.at(nullptr, 1, "container", 100 * 20, 50 * 20);
    SObject* child = f.at(container, 1, "child", 20 * 20, 0);
    render::MATRIX unit;
    render::MATRIX::setIdentity(unit, false);
    const render::Projection3D projection(70.0, unit, Node3DFixture::kAntialias, render::SRECT { 0, 300 * 20, 0, 200 * 20 });
    container->setPerspectiveProjection(&projection);
    container->make3DContainer();
    child->make3DContainer();
    const glm::mat4 childOwn = glm::translate(glm::mat4(1.0f), glm::vec3(400.0f, 0.0f, 0.0f))
        * glm::rotate(glm::mat4(1.0f), glm::radians(45.0f), glm::vec3(0.0f, 1.0f, 0.0f));
    Node3DFixture::record(child).matrix = fromGlm(childOwn);

    const render::Projection3D* seen = child->getPerspectiveProjection();
    ASSERT_NE(seen, nullptr);
    EXPECT_DOUBLE_EQ(seen->fieldOfView, projection.fieldOfView);

    // The 2-D root maps twips to pixels (stage matrix, then back through
    // pixels-to-stage), z scaled by factor / 20, then centred on the
    // projection at its focal depth in pixels.
    const float k = float(Node3DFixture::kAntialias);
    const glm::mat4 rootPart = glm::translate(glm::mat4(1.0f),
                                   glm::vec3(-seen->centerX, -seen->centerY, seen->focalLength / seen->aaFactor))
        * glm::scale(glm::mat4(1.0f), glm::vec3(1.0f / 20.0f, 1.0f / 20.0f, k / 20.0f));
    const glm::mat4 containerOwn = glm::translate(glm::mat4(1.0f), glm::vec3(2000.0f, 1000.0f, 0.0f));

    render::Matrix44 out;
    ASSERT_EQ(child->getMatrix3D(out, nullptr, seen), 1);
    expectNear(out, rootPart * containerOwn * childOwn);

    // Without a projection the root part is the 2-D walk into the stage surface.
    ASSERT_EQ(child->getMatrix3D(out), 1);
    const glm::mat4 flatRoot = glm::scale(glm::mat4(1.0f), glm::vec3(k / 20.0f));
    expectNear(out, flatRoot * containerOwn * childOwn);

    // A point outside a 3D node's bounds fails the chain from that node down.
    Surface3D& box = Node3DFixture::record(container);
    box.stateBits = 0x2;
    box.bounds = render::SRECT { 0, 100, 0, 100 };
    const render::SPOINT inside { 100, 0 }, outside { 101, 50 };
    EXPECT_EQ(container->getMatrix3D(out, &inside), 1);
    EXPECT_EQ(child->getMatrix3D(out, &inside), 1);
    EXPECT_EQ(container->getMatrix3D(out, &outside), 0);
    EXPECT_EQ(child->getMatrix3D(out, &outside), 0);
    // Clipping layers are not tested against their bounds.
    container->setClipDepth(5);
    EXPECT_EQ(child->getMatrix3D(out, &outside), 1);
}

TEST(Node3D, SurfacePixelSizeRoundsUpAndMarksAChange)
{
    Node3DFixture f;
    SObject* n = f.at(nullptr, 1, "n", 0, 0);
    n->make3DContainer();
    n->aux().cacheSurface->setAntialiasFactor(4);
    n->clearFlags(SObject::kChangeBits);

    struct Case {
        render::SRECT rect;
        int32_t width, height;
        bool changed;
    };
    const Case cases[] = {
        { render::SRECT { 0, 400, 0, 200 }, 100, 50, true },
        { render::SRECT { 1, 401, -3, 197 }, 100, 50, false },   // same size elsewhere
        { render::SRECT { 0, 401, 0, 197 }, 101, 50, true },     // rounds up
        { render::SRECT { 0, 1, 0, 1 }, 1, 1, true },
    };
    for (const Case& c : cases) {
        n->clearFlags(SObject::kChangeBits);
        n->updateSurfacePixelSize(c.rect);
        EXPECT_EQ(n->aux().cacheSurface->pixelWidth(), c.width);
        EXPECT_EQ(n->aux().cacheSurface->pixelHeight(), c.height);
        EXPECT_EQ((n->flags() & SObject::kChanged) != 0, c.changed);
    }
}

} // namespace
