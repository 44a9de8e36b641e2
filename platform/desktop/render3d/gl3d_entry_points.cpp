/*
 * Resolves GL entry points through a lookup function into a Gl3dEntryPoints table, group by group:
 * the core group first, then the multitexture, vertex buffer and shader object groups, each only
 * when the extension string names it. A group's flag is true only when every one of its names
 * resolved, and a failed group leaves its slots empty, so callers test flags, core before
 * anything, rather than single pointers. Gl3d serves either a table installed from outside or one
 * cached for the current host context and reloaded when that context changes.
 */
#include "platform/desktop/render3d/gl3d_entry_points.h"

#include <cstring>
#include <string_view>

#include "platform/desktop/host/host_gl.h"

namespace corvane {

namespace {

// A hit counts only with a space or the list's end on each side, and the search resumes one past
// each rejected hit, so "GL_ARB_multitexture" alone is not found in "GL_ARB_multitexture_x". A
// null list has no extensions.
bool HasExtension(const char* list, const char* name) {
    if (list == nullptr) return false;
    const std::string_view all(list), want(name);
    for (std::size_t at = all.find(want); at != std::string_view::npos; at = all.find(want, at + 1)) {
        const bool startOk = at == 0 || all[at - 1] == ' ';
        const std::size_t end = at + want.size();
        if (startOk && (end == all.size() || all[end] == ' ')) return true;
    }
    return false;
}

// Fetches each slot; answers whether every one was found.
class GroupLoader {
public:
    explicit GroupLoader(Gl3dLookup lookup) : lookup_(lookup) {}
    template <typename F>
    void operator()(F& slot, const char* name) {
        // Every slot is looked up even after a miss, and one null result makes the whole group
        // incomplete.
        slot = reinterpret_cast<F>(lookup_(name));
        if (slot == nullptr) complete_ = false;
    }
    bool complete() const { return complete_; }

private:
    Gl3dLookup lookup_;
    bool complete_ = true;
};

void LoadCore(Gl3dEntryPoints& t, Gl3dLookup lookup) {
    GroupLoader g(lookup);
    g(t.Enable, "glEnable");
    g(t.Disable, "glDisable");
    g(t.GetString, "glGetString");
    g(t.GetFloatv, "glGetFloatv");
    g(t.ShadeModel, "glShadeModel");
    g(t.ColorMask, "glColorMask");
    g(t.DepthMask, "glDepthMask");
    g(t.DepthFunc, "glDepthFunc");
    g(t.StencilFunc, "glStencilFunc");
    g(t.StencilOp, "glStencilOp");
    g(t.CullFace, "glCullFace");
    g(t.FrontFace, "glFrontFace");
    g(t.BlendFunc, "glBlendFunc");
    g(t.AlphaFunc, "glAlphaFunc");
    g(t.Color4f, "glColor4f");
    g(t.Clear, "glClear");
    g(t.ClearColor, "glClearColor");
    g(t.Hint, "glHint");
    g(t.Viewport, "glViewport");
    g(t.MatrixMode, "glMatrixMode");
    g(t.LoadIdentity, "glLoadIdentity");
    g(t.PushMatrix, "glPushMatrix");
    g(t.PopMatrix, "glPopMatrix");
    g(t.MultMatrixf, "glMultMatrixf");
    g(t.Translatef, "glTranslatef");
    g(t.Frustum, "glFrustum");
    g(t.Ortho, "glOrtho");
    g(t.LightModelf, "glLightModelf");
    g(t.Fogi, "glFogi");
    g(t.Fogf, "glFogf");
    g(t.Fogfv, "glFogfv");
    g(t.BindTexture, "glBindTexture");
    g(t.DeleteTextures, "glDeleteTextures");
    g(t.TexEnvi, "glTexEnvi");
    g(t.TexGeni, "glTexGeni");
    g(t.EnableClientState, "glEnableClientState");
    g(t.DisableClientState, "glDisableClientState");
    g(t.VertexPointer, "glVertexPointer");
    g(t.NormalPointer, "glNormalPointer");
    g(t.TexCoordPointer, "glTexCoordPointer");
    g(t.ColorPointer, "glColorPointer");
    g(t.DrawArrays, "glDrawArrays");
    g(t.GetIntegerv, "glGetIntegerv");
    g(t.IsEnabled, "glIsEnabled");
    g(t.Begin, "glBegin");
    g(t.End, "glEnd");
    g(t.Vertex3f, "glVertex3f");
    g(t.Vertex3fv, "glVertex3fv");
    g(t.Vertex4f, "glVertex4f");
    g(t.Color3f, "glColor3f");
    g(t.PointSize, "glPointSize");
    g(t.LineWidth, "glLineWidth");
    g(t.Lightfv, "glLightfv");
    g(t.Lightf, "glLightf");
    g(t.ColorMaterial, "glColorMaterial");
    g(t.TexParameteri, "glTexParameteri");
    g(t.GenTextures, "glGenTextures");
    g(t.TexImage2D, "glTexImage2D");
    g(t.PixelStorei, "glPixelStorei");
    g(t.Scalef, "glScalef");
    g(t.LoadMatrixf, "glLoadMatrixf");
    t.core = g.complete();
}

void LoadMultitexture(Gl3dEntryPoints& t, Gl3dLookup lookup) {
    GroupLoader g(lookup);
    g(t.ActiveTextureARB, "glActiveTextureARB");
    g(t.ClientActiveTextureARB, "glClientActiveTextureARB");
    g(t.MultiTexCoord2fARB, "glMultiTexCoord2fARB");
    t.multitexture = g.complete();
}

void LoadVertexBuffers(Gl3dEntryPoints& t, Gl3dLookup lookup) {
    GroupLoader g(lookup);
    g(t.GenBuffersARB, "glGenBuffersARB");
    g(t.BindBufferARB, "glBindBufferARB");
    g(t.BufferDataARB, "glBufferDataARB");
    g(t.DeleteBuffersARB, "glDeleteBuffersARB");
    t.vertexBuffers = g.complete();
}

void LoadShaderObjects(Gl3dEntryPoints& t, Gl3dLookup lookup) {
    GroupLoader g(lookup);
    g(t.UseProgramObjectARB, "glUseProgramObjectARB");
    g(t.DeleteObjectARB, "glDeleteObjectARB");
    g(t.CreateProgramObjectARB, "glCreateProgramObjectARB");
    g(t.CreateShaderObjectARB, "glCreateShaderObjectARB");
    g(t.ShaderSourceARB, "glShaderSourceARB");
    g(t.CompileShaderARB, "glCompileShaderARB");
    g(t.GetObjectParameterivARB, "glGetObjectParameterivARB");
    g(t.AttachObjectARB, "glAttachObjectARB");
    g(t.GetInfoLogARB, "glGetInfoLogARB");
    g(t.LinkProgramARB, "glLinkProgramARB");
    g(t.GetUniformLocationARB, "glGetUniformLocationARB");
    g(t.Uniform1fARB, "glUniform1fARB");
    g(t.Uniform1iARB, "glUniform1iARB");
    t.shaderObjects = g.complete();
}

// The table cached for one context, the context it was loaded for, and an optional table that
// overrides both.
struct TableState {
    Gl3dEntryPoints context;
    host::GlContext loadedFor = host::kNoContext;
    const Gl3dEntryPoints* installed = nullptr;
};

// Built on first use and shared by every call to Gl3d and InstallGl3dEntryPoints.
TableState& State() {
    static TableState state;
    return state;
}

}  // namespace

void LoadGl3dEntryPoints(Gl3dEntryPoints& table, Gl3dLookup lookup, const char* extensions) {
    // Starting from a fresh table means groups whose extension is not listed keep a new table's
    // values.
    table = Gl3dEntryPoints();
    LoadCore(table, lookup);
    if (!table.core) {
        // Resetting again drops the core pointers that did resolve.
        table = Gl3dEntryPoints();  // nothing is drawn without the core functions
        return;
    }
    if (HasExtension(extensions, "GL_ARB_multitexture")) LoadMultitexture(table, lookup);
    // A partly resolved group is emptied so no half-usable set of pointers stays behind.
    if (!table.multitexture) table.ActiveTextureARB = nullptr, table.ClientActiveTextureARB = nullptr,
                                 table.MultiTexCoord2fARB = nullptr;
    if (HasExtension(extensions, "GL_ARB_vertex_buffer_object")) LoadVertexBuffers(table, lookup);
    if (!table.vertexBuffers) table.GenBuffersARB = nullptr, table.BindBufferARB = nullptr,
                                  table.BufferDataARB = nullptr, table.DeleteBuffersARB = nullptr;
    if (HasExtension(extensions, "GL_ARB_shader_objects")) LoadShaderObjects(table, lookup);
    // Failed shader slots go back to a freshly constructed table's values rather than to nullptr.
    if (!table.shaderObjects) {
        const Gl3dEntryPoints none;
        table.UseProgramObjectARB = none.UseProgramObjectARB;
        table.DeleteObjectARB = none.DeleteObjectARB;
        table.CreateProgramObjectARB = none.CreateProgramObjectARB;
        table.CreateShaderObjectARB = none.CreateShaderObjectARB;
        table.ShaderSourceARB = none.ShaderSourceARB;
        table.CompileShaderARB = none.CompileShaderARB;
        table.GetObjectParameterivARB = none.GetObjectParameterivARB;
        table.AttachObjectARB = none.AttachObjectARB;
        table.GetInfoLogARB = none.GetInfoLogARB;
        table.LinkProgramARB = none.LinkProgramARB;
        table.GetUniformLocationARB = none.GetUniformLocationARB;
        table.Uniform1fARB = none.Uniform1fARB;
        table.Uniform1iARB = none.Uniform1iARB;
    }
}

const Gl3dEntryPoints& Gl3d() {
    TableState& s = State();
    // An installed table is returned with no context check.
    if (s.installed != nullptr) return *s.installed;
    const host::GlContext current = host::CurrentContext();
    // Only a change of current context reloads, so calls within one context reuse the table and
    // each switch between two contexts reloads; without a context the table is just reset.
    if (current != s.loadedFor) {
        s.loadedFor = current;
        s.context = Gl3dEntryPoints();
        if (current != host::kNoContext) {
            const auto getString = reinterpret_cast<decltype(&::glGetString)>(host::GetProcAddress("glGetString"));
            // glGetString is fetched on its own because the extension list is needed before the
            // table is loaded; without it no extension group is tried.
            const GLubyte* list = getString ? getString(GL_EXTENSIONS) : nullptr;
            LoadGl3dEntryPoints(s.context, &host::GetProcAddress, reinterpret_cast<const char*>(list));
        }
    }
    return s.context;
}

// Only the pointer is kept, so the table must stay alive while installed; nullptr returns Gl3d to
// per-context loading.
void InstallGl3dEntryPoints(const Gl3dEntryPoints* table) { State().installed = table; }

}  // namespace corvane
