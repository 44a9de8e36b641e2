// The engine's meshes: animation frames of quantised vertices, the colour table
// with its group markers, the texture-coordinate tables and the triangle lists that
// drawing hands to the GL.
#pragma once

#include <cstdint>

#include "core/grow_array.h"

namespace corvane {

// Colour-table values that mark a group start (or no colour) instead of a colour.
inline constexpr std::uint32_t GroupList = 0xFFFFFFFFu;
inline constexpr std::uint32_t GroupStrip = 0xFFFFFFFEu;
inline constexpr std::uint32_t GroupFan = 0xFFFFFFFDu;
inline constexpr std::uint32_t NoColour = 0xFFFFFFFCu;

inline bool IsGroupMarker(std::uint32_t colour) { return colour >= GroupFan; }

// A vertex as stored: position quantised per axis, directions as normal-table indices.
struct PackedVertex {
    std::uint8_t qx = 0, qy = 0, qz = 0;
    std::uint8_t normalIndex = 0;
    std::uint8_t tangentIndex = 0;
    std::uint8_t bitangentIndex = 0;
    std::uint8_t colourIndex = 0;
};

// A vertex at full precision; drawing hands arrays of these to the GL interleaved.
struct RenderVertex {
    float position[3] = {};
    float normal[3] = {};
    float u = 0, v = 0;
    float lightVector[3] = {};
    float tangent[3] = {};
    float bitangent[3] = {};
    std::uint32_t colour = 0;
    std::uint8_t colourIndex = 0;
    float red = 0, green = 0, blue = 0;
};

struct EdgeRecord {
    std::int32_t neighbour = 0;
    std::uint8_t silhouette = 0;
};

struct MeshFrame {
    GrowArray<PackedVertex> packed;
    GrowArray<RenderVertex> build;
    GrowArray<RenderVertex> triangles;
    float offset[3] = {};
    float scale[3] = {};
    float radius = 0;
    float centre[3] = {};

    MeshFrame() = default;
    MeshFrame(const MeshFrame&) = delete;
    // Counts to 0, each list reserved for the source's count, then the records appended.
    MeshFrame& operator=(const MeshFrame& source);
};

class MeshObject {
public:
    MeshObject() = default;
    MeshObject(const MeshObject&) = delete;
    MeshObject& operator=(const MeshObject&) = delete;
    // Not virtual: a surface is always destroyed as the type it was made as.
    ~MeshObject();

    virtual void Compile() {}

    // Empties every list; freeMemory releases the blocks, else they stay for a rebuild.
    void Clear(bool freeMemory);
    // Turns every frame's build list into packed vertices, colour and texture tables.
    void PackBuildVertices();
    // Centre and radius of every frame's triangle list.
    void ComputeBounds();
    // Normal and texture-space direction indices of every packed vertex, from the
    // triangles; skips what is already there, then compiles.
    void ComputeNormals(bool computeNormals, bool smooth, bool computeTangents);
    // Packed vertex i of `frame` at full precision; lightVector is left as it is.
    void UnpackVertex(const MeshFrame& frame, std::int32_t i, RenderVertex& out) const;

    GrowArray<MeshFrame> frames;
    GrowArray<RenderVertex> drawBuffer;
    GrowArray<float> u;
    GrowArray<float> v;
    GrowArray<std::uint32_t> colours;
    std::uint32_t normalsComputed = 0;
};

class MeshObjectX final : public MeshObject {
public:
    MeshObjectX() = default;
    ~MeshObjectX();
    // Copies every field, the GL names included; used to move surfaces.
    MeshObjectX& operator=(const MeshObjectX& source);

    // Expands every frame's groups into its triangle list and refills the draw buffer.
    void Compile() override;
    // The number of triangles that Compile makes of the frame.
    std::int32_t TriangleCount(const MeshFrame& frame) const;
    // MeshObject::Clear, the edge lists, and the GL names released.
    void Clear(bool freeMemory);
    // Gives the surface's buffer and texture names back to the GL (the program's
    // renderer defines this) and sets them to 0.
    void ReleaseGlNames();
    // Called by Compile once every frame's triangle list is made anew (defined by the
    // program's renderer). The handheld drops the batch lists it recorded from the old
    // lists; the desktop keeps frame 0's vertex buffer as it was first uploaded, until
    // Clear (a compile never changes the number of vertices of frame 0).
    void TrianglesRebuilt();

    // Ramp shading: the texture of the colour table's rows shaded by the ramp's steps,
    // made once (defined by the program's renderer).
    void BuildRampTexture();
    // Stencil shadows: the triangle sharing each edge of frame 0 (made once); which
    // triangles face the light and which lit edges are silhouette; the volume drawn
    // (defined by the program's renderer).
    void BuildEdgeNeighbours();
    void MarkSilhouette(const RenderVertex* vertices, const float light[3]);
    void DrawShadowVolume(const RenderVertex* vertices, const float light[3], bool caps);

    std::uint32_t hasVertexColours = 0;
    std::uint32_t staticBuffer = 0;
    std::uint32_t streamBuffer = 0;
    std::uint32_t rampTexture = 0;
    float rampRowStep = 0;
    GrowArray<EdgeRecord> edges;
    GrowArray<std::uint8_t> litFlags;
    std::int32_t textureA = 0;
    std::int32_t textureB = 0;
};

// The red, green and blue of a colour 0x00BBGGRR as 0..1; white for a marker.
void SetVertexColour(RenderVertex& vertex, std::uint32_t colour);

}  // namespace corvane
