// The 3D commands that need no drawing: transforms, object building, normal mode,
// camera up vector, texture offset, sphere mapping and the triangle queries. Each
// takes the language's doubles and forwards to the one engine object.
#pragma once

#include "core/number_array.h"
#include "core/runtime_string.h"

namespace corvane {

void AddRotation3D(double angle, double x, double y, double z);
void SetPosition3D(double x, double y, double z);
void SetScale3D(double x, double y, double z);
void PushTransform3D();
void PopTransform3D();
// Only a one-dimensional array of exactly 16 numbers is used.
void MultiplyMatrix3D(const NumberArray& matrix);

void StartObjectBuild(double object);
void AddObjectVertex(double x, double y, double z, double u, double v, double colour);
void StartObjectStrip();
void FinishObjectBuild();
void SetNormalMode3D(double mode);

void SetCameraUp3D(double x, double y, double z);
void SetTextureOffset3D(double u, double v);
void SetSphereMapping3D(double flag);

double CountObjectTriangles(double object);
// The triangle's three vertices as a 3 x 9 array: x, y, z, u, v, colour, nx, ny, nz.
void GetObjectTriangle(double object, double frame, double triangle, NumberArray& result);

// The commands that set up a scene and draw (defined by the program's renderer).
void BeginScene3D(double nearPlane, double farPlane, double fov);
void EndScene3D();
void SetCamera3D(double eyeX, double eyeY, double eyeZ, double targetX, double targetY, double targetZ);
// 0 for 0, 1 for a positive value, else (negative or not a number) -1.
void SetCullMode3D(double value);
void SetFog3D(double colour, double exponential, double startOrDensity, double end);
void ClearDepth3D();
void SetObjectTextures(double a, double b);
void PutObjectAnimated(double object, double frameA, double frameB, double fraction, double range);
void PutObjectFrame(double object, double frame);
void UseShader3D(double slot);

// Window position of a scene point; the outputs keep their values when it has none.
void ProjectPoint3D(double x, double y, double z, double* sx, double* sy, double* sz);
// Scene point at a window position (y down) and depth; outputs kept on failure.
void UnprojectPoint3D(double sx, double sy, double sz, double* x, double* y, double* z);
// Collision commands: 1.0 on a hit (the ray: its distance); a debug run also draws
// what was tested.
double TestSphereCollision3D(double object, double frame, double radius, double x, double y, double z);
double TestBoxCollision3D(double object, double frame, double x, double y, double z, double width, double height,
                          double depth);
double MeasureRayCollision3D(double object, double frame, double x, double y, double z, double dx, double dy,
                             double dz);
// Debug drawing: width and size limited to 1..512.
void PutLine3D(double x1, double y1, double z1, double x2, double y2, double z2, double width, double colour);
void PutPoint3D(double x, double y, double z, double size, double colour);
void PutAxes3D(double x, double y, double z);

// A sprite's picture facing the camera (always drawn with culling mode -1; the
// remembered culling mode is in force again afterwards).
void PutBillboard3D(double sprite, double x, double y, double z, double scale);
// Text in the current font standing in the scene (size 0: flat at the projection).
void PutText3D(const RuntimeString& text, double x, double y, double z, double size);

// Lights (light numbers 0 to 7 are GL lights, negative numbers the effect light)
// and the ramp-shading steps (each element 0..1 becomes a step 0..255).
void SetLight3D(double n, double colour, double x, double y, double z, double dx, double dy, double dz,
                double cutoff);
void SetCameraLight3D(double n, double colour);
void SetShadeRamp3D(const NumberArray& steps);

// Shaders: 1.0 when the two files (texts as given) made a program in the slot.
double LoadShaderFiles(double slot, const RuntimeString& vertexFile, const RuntimeString& fragmentFile);
void SetShaderFloat3D(const RuntimeString& name, double value);

// The command layer's own state: the culling mode restored after billboards and the
// sprites whose textures the next objects use (-1 = none).
extern std::int32_t lastCullMode3D;
extern std::int32_t objectTextureA;
extern std::int32_t objectTextureB;

// The engine keeps its coordinates and settings in floats; the commands take doubles.
inline float AsFloat(double v) { return static_cast<float>(v); }

}  // namespace corvane
