// The one table of GL entry points that the 3D drawing calls through.
//
// The desktop fills it with the host's strict lookup (a function counts only when
// the context's core version or an advertised extension offers it); a test can fill
// it with a recorder. Each group is complete or wholly null: the drawing tests a
// group's flag before it uses any of the group's entry points.
#pragma once

#include <SDL_opengl.h>

namespace corvane {

struct Gl3dEntryPoints {
    // OpenGL 1.1, always needed.
    bool core = false;
    decltype(&::glEnable) Enable = nullptr;
    decltype(&::glDisable) Disable = nullptr;
    decltype(&::glGetString) GetString = nullptr;
    decltype(&::glGetFloatv) GetFloatv = nullptr;
    decltype(&::glShadeModel) ShadeModel = nullptr;
    decltype(&::glColorMask) ColorMask = nullptr;
    decltype(&::glDepthMask) DepthMask = nullptr;
    decltype(&::glDepthFunc) DepthFunc = nullptr;
    decltype(&::glStencilFunc) StencilFunc = nullptr;
    decltype(&::glStencilOp) StencilOp = nullptr;
    decltype(&::glCullFace) CullFace = nullptr;
    decltype(&::glFrontFace) FrontFace = nullptr;
    decltype(&::glBlendFunc) BlendFunc = nullptr;
    decltype(&::glAlphaFunc) AlphaFunc = nullptr;
    decltype(&::glColor4f) Color4f = nullptr;
    decltype(&::glClear) Clear = nullptr;
    decltype(&::glClearColor) ClearColor = nullptr;
    decltype(&::glHint) Hint = nullptr;
    decltype(&::glViewport) Viewport = nullptr;
    decltype(&::glMatrixMode) MatrixMode = nullptr;
    decltype(&::glLoadIdentity) LoadIdentity = nullptr;
    decltype(&::glPushMatrix) PushMatrix = nullptr;
    decltype(&::glPopMatrix) PopMatrix = nullptr;
    decltype(&::glMultMatrixf) MultMatrixf = nullptr;
    decltype(&::glTranslatef) Translatef = nullptr;
    decltype(&::glFrustum) Frustum = nullptr;
    decltype(&::glOrtho) Ortho = nullptr;
    decltype(&::glLightModelf) LightModelf = nullptr;
    decltype(&::glFogi) Fogi = nullptr;
    decltype(&::glFogf) Fogf = nullptr;
    decltype(&::glFogfv) Fogfv = nullptr;
    decltype(&::glBindTexture) BindTexture = nullptr;
    decltype(&::glDeleteTextures) DeleteTextures = nullptr;
    decltype(&::glTexEnvi) TexEnvi = nullptr;
    decltype(&::glTexGeni) TexGeni = nullptr;
    decltype(&::glEnableClientState) EnableClientState = nullptr;
    decltype(&::glDisableClientState) DisableClientState = nullptr;
    decltype(&::glVertexPointer) VertexPointer = nullptr;
    decltype(&::glNormalPointer) NormalPointer = nullptr;
    decltype(&::glTexCoordPointer) TexCoordPointer = nullptr;
    decltype(&::glColorPointer) ColorPointer = nullptr;
    decltype(&::glDrawArrays) DrawArrays = nullptr;
    decltype(&::glGetIntegerv) GetIntegerv = nullptr;
    decltype(&::glIsEnabled) IsEnabled = nullptr;
    decltype(&::glBegin) Begin = nullptr;
    decltype(&::glEnd) End = nullptr;
    decltype(&::glVertex3f) Vertex3f = nullptr;
    decltype(&::glVertex3fv) Vertex3fv = nullptr;
    decltype(&::glVertex4f) Vertex4f = nullptr;
    decltype(&::glColor3f) Color3f = nullptr;
    decltype(&::glPointSize) PointSize = nullptr;
    decltype(&::glLineWidth) LineWidth = nullptr;
    decltype(&::glLightfv) Lightfv = nullptr;
    decltype(&::glLightf) Lightf = nullptr;
    decltype(&::glColorMaterial) ColorMaterial = nullptr;
    decltype(&::glTexParameteri) TexParameteri = nullptr;
    decltype(&::glGenTextures) GenTextures = nullptr;
    decltype(&::glTexImage2D) TexImage2D = nullptr;
    decltype(&::glPixelStorei) PixelStorei = nullptr;
    decltype(&::glScalef) Scalef = nullptr;
    decltype(&::glLoadMatrixf) LoadMatrixf = nullptr;

    // GL_ARB_multitexture.
    bool multitexture = false;
    PFNGLACTIVETEXTUREARBPROC ActiveTextureARB = nullptr;
    PFNGLCLIENTACTIVETEXTUREARBPROC ClientActiveTextureARB = nullptr;
    PFNGLMULTITEXCOORD2FARBPROC MultiTexCoord2fARB = nullptr;

    // GL_ARB_vertex_buffer_object.
    bool vertexBuffers = false;
    PFNGLGENBUFFERSARBPROC GenBuffersARB = nullptr;
    PFNGLBINDBUFFERARBPROC BindBufferARB = nullptr;
    PFNGLBUFFERDATAARBPROC BufferDataARB = nullptr;
    PFNGLDELETEBUFFERSARBPROC DeleteBuffersARB = nullptr;

    // GL_ARB_shader_objects.
    bool shaderObjects = false;
    PFNGLUSEPROGRAMOBJECTARBPROC UseProgramObjectARB = nullptr;
    PFNGLDELETEOBJECTARBPROC DeleteObjectARB = nullptr;
    PFNGLCREATEPROGRAMOBJECTARBPROC CreateProgramObjectARB = nullptr;
    PFNGLCREATESHADEROBJECTARBPROC CreateShaderObjectARB = nullptr;
    PFNGLSHADERSOURCEARBPROC ShaderSourceARB = nullptr;
    PFNGLCOMPILESHADERARBPROC CompileShaderARB = nullptr;
    PFNGLGETOBJECTPARAMETERIVARBPROC GetObjectParameterivARB = nullptr;
    PFNGLATTACHOBJECTARBPROC AttachObjectARB = nullptr;
    PFNGLGETINFOLOGARBPROC GetInfoLogARB = nullptr;
    PFNGLLINKPROGRAMARBPROC LinkProgramARB = nullptr;
    PFNGLGETUNIFORMLOCATIONARBPROC GetUniformLocationARB = nullptr;
    PFNGLUNIFORM1FARBPROC Uniform1fARB = nullptr;
    PFNGLUNIFORM1IARBPROC Uniform1iARB = nullptr;
};

using Gl3dLookup = void* (*)(const char* name);

// Fills `table` through `lookup`; an extension group only when `extensions` (the
// GL_EXTENSIONS list) names it, and each group only when all its functions came.
void LoadGl3dEntryPoints(Gl3dEntryPoints& table, Gl3dLookup lookup, const char* extensions);

// The table in force: the installed one, else the current context's (looked up again
// whenever the current context changes; all null without a context).
const Gl3dEntryPoints& Gl3d();
// Makes `table` the one in force (a test's recorder); null returns to the context's.
void InstallGl3dEntryPoints(const Gl3dEntryPoints* table);

// Set at start; cleared when shader loading on a driver without shader objects has
// handed "No OpenGL 2.0 Shader Support" to a logger: the message is given once per run.
extern bool shaderSupportNoticePending;

}  // namespace corvane
