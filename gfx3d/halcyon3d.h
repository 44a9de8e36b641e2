// The 3D engine object: the object table, the transform stack, the camera and scene
// state, and the operations on them.
//
// The engine's state and its non-drawing operations are shared by both programs.
// The operations that draw or talk to the GL are declared here too, and each
// program's renderer defines them (the desktop's in platform/desktop/render3d/).
#pragma once

#include <cstdint>

#include "core/grow_array.h"
#include "gfx3d/mesh_object.h"
#include "gfx3d/surface_array.h"
#include "gfx3d/transform_entry.h"

namespace corvane {

class OpenGLHalcyon;

inline constexpr int kObjectCount = 4096;
inline constexpr int kShaderSlotCount = 255;

// The passes of the effect light (`effectMode`); none while the light is off.
inline constexpr std::uint8_t kEffectNone = 0;
inline constexpr std::uint8_t kEffectBump = 1;    // DOT3 bump shading
inline constexpr std::uint8_t kEffectRamp = 2;    // ramp (cel) shading with outlines
inline constexpr std::uint8_t kEffectShadow = 3;  // stencil shadow volumes

struct ObjectSlot {
    std::uint8_t built = 0;
    std::uint8_t objectSet = 0;
    SurfaceArray surfaces;
    GrowArray<std::uint32_t> setTextures;

    ObjectSlot() = default;
    ObjectSlot(const ObjectSlot&) = delete;
    // Only a growing table would copy slots, and the table never grows; a copy
    // shares no GL names with its source (no set textures, no buffers).
    ObjectSlot& operator=(const ObjectSlot& source) {
        if (this == &source) return *this;
        built = source.built;
        objectSet = 0;
        surfaces = source.surfaces;
        setTextures.count = 0;
        return *this;
    }
};

struct ShaderSlot {
    std::uint32_t program = 0;
    std::uint32_t vertexShader = 0;
    std::uint32_t fragmentShader = 0;
};

struct FrustumPlane {
    float a = 0, b = 0, c = 0, d = 0;
};

class Halcyon3D {
public:
    explicit Halcyon3D(OpenGLHalcyon* renderer);
    virtual ~Halcyon3D();
    Halcyon3D(const Halcyon3D&) = delete;
    Halcyon3D& operator=(const Halcyon3D&) = delete;

    // Slot `object`, or null outside 0..4095.
    ObjectSlot* Slot(std::int32_t object);

    // Transform stack.
    void UpdateTransform();
    TransformEntry& CurrentTransform() { return transforms[transformIndex]; }
    void AddRotation(float angle, float x, float y, float z);
    void SetPosition(float x, float y, float z);
    void SetScale(float x, float y, float z);
    void PushTransform();
    void PopTransform();
    void AddUserMatrix(const float matrix[16]);
    void ResetTransformStack();

    // Building objects vertex by vertex.
    void BeginObject(std::int32_t object, std::int32_t kind);
    void StartGroup(std::int32_t kind);
    void AddVertex(float x, float y, float z, float u, float v, std::uint32_t colour);
    void EndObject();

    // Object files and object sets into a slot, and a slot's first surface into a
    // binary object file (gfx3d/object_loading.cpp).
    bool LoadObject(const char* fileName, std::int32_t object);
    bool SaveObject(const char* fileName, std::int32_t object);

    // Scene state that needs no GL.
    void SetCameraUp(float x, float y, float z);
    void SetTextureOffset(float u, float v);
    bool SphereInFrustum(float x, float y, float z, float radius) const;
    // Places the camera: the look-at view, the view matrix where the program keeps
    // one, the transform stack reset and the frustum planes.
    void SetCamera(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ);
    // The object's surfaces under the current transform: the first one, or for an
    // object set each in turn with its own textures bound.
    void DrawObject(std::int32_t object, std::int32_t frameA, std::int32_t frameB, float fraction, bool range);

    // Collision and picking against one frame, the query given in the space the
    // current transform entry leads into and carried back as for a rigid motion (a
    // scale or shear is not undone; radii and sizes are taken as given). No hit
    // answers 0; a frame the surface lacks (negative numbers included) or an object
    // number outside the table is no hit.
    std::uint8_t BoxHitsSurface(const MeshObjectX& surface, std::uint32_t frame, const float centre[3],
                                const float a[3], const float b[3], const float c[3]);
    std::uint8_t BoxHitsObject(std::int32_t object, std::uint32_t frame, const float centre[3], const float a[3],
                               const float b[3], const float c[3]);
    std::uint8_t SphereHitsSurface(const MeshObjectX& surface, std::uint32_t frame, float radius, float x, float y,
                                   float z);
    std::uint8_t SphereHitsObject(std::int32_t object, std::uint32_t frame, float radius, float x, float y, float z);
    // The nearest hit in front (> 0), else the nearest behind (< 0), else 0.
    float RayDistanceToSurface(const MeshObjectX& surface, std::uint32_t frame, float ox, float oy, float oz, float dx,
                               float dy, float dz);
    float RayDistanceToObject(std::int32_t object, std::uint32_t frame, float ox, float oy, float oz, float dx,
                              float dy, float dz);
    // 1.0 when the one-sided cone (apex, direction, half-angle in degrees) reaches the frame.
    float SurfaceInCone(const MeshObjectX& surface, std::uint32_t frame, float ax, float ay, float az, float dx,
                        float dy, float dz, float halfAngle);
    float ObjectInCone(std::int32_t object, std::uint32_t frame, float ax, float ay, float az, float dx, float dy,
                       float dz, float halfAngle);

    // Defined by the program's renderer: they draw or talk to the GL.
    void SetShadowPass(std::uint8_t on);
    void UseShader(std::int32_t slot);
    void DeleteShaderSlot(std::uint32_t slot);
    void BeginScene(float nearPlane, float farPlane, float fov);
    // viewMatrix := the view the camera just loaded (the desktop reads GL's modelview
    // matrix; the handheld keeps no view matrix).
    void KeepViewMatrix();
    void UpdateFrustumPlanes();
    void SetCullMode(std::int32_t mode);
    void SetFog(std::uint32_t colour, std::int32_t exponential, float startOrDensity, float end);
    void ClearDepthBuffer();
    void ApplyTransform();
    // Binds the textures of one surface of an object set before it is drawn, and
    // answers the texture table its drawing takes (the desktop binds the set's
    // textures the surface names; the handheld has no texture names and leaves the
    // binding as it is unless the set has none or lacks the surface's number).
    const std::uint32_t* BindSetSurfaceTextures(const ObjectSlot& slot, const MeshObjectX& surface);
    void DrawSurface(MeshObjectX& surface, std::int32_t frameA, std::int32_t frameB, float fraction, bool range,
                     const std::uint32_t* textureTable);

    // Lights: n 0 or more sets GL light n mod 8 (cutoff 0 turns it off, 180 makes it
    // directional, above 90 a point, else a spot); a negative n sets the effect light
    // (-1 bump, -3 stencil shadows, any other ramp shading), on for |cutoff| >= 1e-5.
    void SetLight(std::int32_t n, std::uint32_t colour, float x, float y, float z, float dx, float dy, float dz,
                  float cutoff, bool debug);
    void SetLightFromCamera(std::int32_t n, std::uint32_t colour);
    // The ramp-shading steps (n below 1: one step of 255); every ramp texture is remade.
    void SetShadeRamp(const std::uint8_t* steps, std::int32_t n);

    // Shader slots 0 to 254: a vertex and a fragment shader read from files (a null or
    // empty name, or a file that cannot be opened or read whole, leaves that stage
    // out) and linked; 1 when the program linked. Logs go to `logger` when one is given.
    std::uint8_t LoadShader(std::uint32_t slot, const char* vertexFile, const char* fragmentFile,
                            void (*logger)(const char*));
    // Sets a float uniform of the shader in use (nothing under the fixed pipeline).
    void SetShaderFloat(const char* name, float value);

    // Debug drawing at once in the current modelview; each restores the GL state it
    // changes and leaves the colour white at the renderer's draw alpha.
    void DrawDebugPoint(const float position[3], std::uint32_t colour, float size);
    void DrawDebugLine(const float from[3], const float to[3], std::uint32_t colour, float width);
    void DrawDebugSphere(const float centre[3], float radius, std::uint32_t colour, std::int16_t lineWidth);
    void DrawDebugBox(const float centre[3], const float a[3], const float b[3], const float c[3],
                      std::uint32_t colour, std::int16_t lineWidth);
    // Red, green and blue arrows of length 20 at (x, y, z) in scene coordinates.
    void DrawAxes(float x, float y, float z);

    GrowArray<ObjectSlot> objectTable;
    FrustumPlane frustumPlanes[6];  // right, left, bottom, top, far, near
    std::uint32_t currentShader = 255;
    ShaderSlot shaderSlots[kShaderSlotCount] = {};
    std::uint8_t shadowPassOn = 0;
    std::int8_t cullMode = 0;
    TransformEntry transforms[kTransformStackSize];
    std::int32_t transformIndex = 0;
    float viewMatrix[16] = {};
    float textureOffset[2] = {};
    std::uint8_t lightsMask = 0;
    std::uint8_t sphereMapping = 0;
    OpenGLHalcyon* renderer;
    std::uint8_t effectLightOn = 0;
    std::uint8_t effectMode = kEffectNone;
    float effectLightPosition[3] = {};
    float effectLightColour[3] = {};
    float cameraUp[3] = {0, 1, 0};
    float cameraEye[3] = {};
    float cameraTarget[3] = {0, 0, -1};
    float viewTangent = 0;
    float nearPlane = 0;
    float farPlane = 0;
    std::int32_t normalMode = 2;

private:
    // What every scene starts with, after its projection: no sphere mapping or effect
    // light, no culling, no texture offset or textures, the transform stack reset, and
    // the camera at the origin looking down -z.
    void ResetSceneState();
    // The black outline of ramp shading: the draw buffer pushed out along its normals
    // and drawn with the other faces culled (defined by the program's renderer).
    void DrawOutline(MeshObjectX& surface, const MeshFrame& lead);
    // Empties a slot and gives back its memory and GL names.
    void FreeSlot(ObjectSlot& slot);
    // The current entry starts again from its parent's matrix.
    void RestartTransform();
};

// The object being built (-1 = none); one for the program.
extern std::int32_t objectBeingBuilt;

// Loads the look-at view into the current matrix (defined by the program's renderer).
void ApplyLookAt(const float eye[3], const float target[3], const float up[3]);

// Line loops of the spherical triangle a, b, c (unit vectors) about the centre,
// split `depth` times into four (defined by the program's renderer).
void DrawWireTriangle(const float centre[3], float radius, const float a[3], const float b[3], const float c[3],
                      std::int32_t depth);

// The program's ramp-shading steps (empty: the default 16 steps at the next use).
extern GrowArray<std::uint8_t> shadeRamp;
// The RGBA image of a ramp texture: one row per colour-table entry (rows past the
// table repeat entry 0, or are white for an empty table), one column per step span.
void BuildRampImage(const GrowArray<std::uint32_t>& colours, std::int32_t& width, std::int32_t& height,
                    GrowArray<std::uint8_t>& image);

// 1 when a shader object compiled (compile flag set) or a program linked; else its
// info log goes to the logger and the answer is 0 (defined by the program's renderer).
std::uint8_t CheckShaderObjectStatus(std::uint32_t handle, std::uint8_t compile, void (*logger)(const char*));
// The shader logger of the commands: the debugger in a debug run, else "ErrorLog.txt".
void WriteShaderLog(const char* text);

// Gives GL texture names back (defined by the program's renderer).
void ReleaseTextureNames(const std::uint32_t* names, std::int32_t count);

// The view frustum's six planes from the projection P and modelview M
// (column-major), normalised, in the order right, left, bottom, top, far, near.
void ExtractFrustumPlanes(const float projection[16], const float modelview[16], FrustumPlane planes[6]);
// The rotation of a look-at view (rows s, u, f), without the eye's translation.
void LookAtRotation(const float eye[3], const float target[3], const float up[3], float out[16]);

// The 3D commands use each sprite's square mipmapped texture while this is non-zero.
void UseMipmappedTextures3D(double flag);
extern std::int32_t useMipmappedTextures3D;

}  // namespace corvane
