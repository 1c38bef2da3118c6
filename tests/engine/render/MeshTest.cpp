/*
 * Checks that a mesh keeps several triangle lists apart inside one index array. Setting one
 * sub-mesh moves the start of those behind it without changing their indices, and refused input
 * leaves both the count and the version alone.
 */
#include <gtest/gtest.h>

#include "engine/render/Mesh.h"
#include "support/EngineFixture.h"

using engine::Mesh;

namespace {

class SubMeshTest : public testsupport::EngineTest {
protected:
    SubMeshTest() { mesh.SetVertices({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}}); }
    Mesh mesh;
};

TEST_F(SubMeshTest, SubMeshesKeepTheirOwnTrianglesWhenOneChanges) {
    mesh.SetTriangles({0, 1, 2}, 0);
    mesh.SetTriangles({1, 3, 2}, 2);  // grows the count; sub-mesh 1 stays empty
    ASSERT_EQ(mesh.SubMeshCount(), 3);
    EXPECT_EQ(mesh.GetSubMesh(1).count, 0);
    mesh.SetTriangles({0, 1, 2, 2, 1, 3}, 1);
    EXPECT_EQ(mesh.GetTriangles(0), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(mesh.GetTriangles(1), (std::vector<int>{0, 1, 2, 2, 1, 3}));
    EXPECT_EQ(mesh.GetTriangles(2), (std::vector<int>{1, 3, 2}));
    // Sub-meshes 0 and 1 hold 3 and 6 indices, so sub-mesh 2 starts at 9 and the whole array has
    // 12.
    EXPECT_EQ(mesh.GetSubMesh(2).first, 9);
    EXPECT_EQ(mesh.Triangles().size(), 12u);

    mesh.SetSubMeshCount(1);
    EXPECT_EQ(mesh.Triangles(), (std::vector<int>{0, 1, 2}));
    mesh.SetTriangles({2, 1, 3});  // one list: one sub-mesh
    EXPECT_EQ(mesh.SubMeshCount(), 1);
    // An index past the last sub-mesh yields an empty list.
    EXPECT_TRUE(mesh.GetTriangles(5).empty());
}

TEST_F(SubMeshTest, BadSubMeshTrianglesAreRefusedAndChangesBumpTheVersion) {
    mesh.SetTriangles({0, 1, 2}, 0);
    const auto version = mesh.Version();
    mesh.SetTriangles({0, 1, 9}, 1);  // no vertex 9
    mesh.SetTriangles({0, 1}, 1);     // not whole triangles
    mesh.SetTriangles({0, 1, 2}, -1);
    // Two refused calls named sub-mesh 1, yet neither may create it.
    EXPECT_EQ(mesh.SubMeshCount(), 1);
    EXPECT_EQ(mesh.Version(), version);
    EXPECT_EQ(log.CountLevel(engine::LogLevel::Warning), 3);
    mesh.SetNormals({{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}});
    EXPECT_GT(mesh.Version(), version);
}

}  // namespace
