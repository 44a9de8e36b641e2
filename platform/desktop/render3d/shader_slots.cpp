// Loading GLSL shaders into slots and setting their uniforms, through the
// GL_ARB_shader_objects entry points.
#include <cstring>
#include <string>
#include <vector>

#include "gfx3d/halcyon3d.h"
#include "platform/desktop/render3d/gl3d_entry_points.h"
#include "platform/host_file.h"

namespace corvane {

bool shaderSupportNoticePending = true;

namespace {

// The whole file as text; false when it cannot be opened or read whole.
bool ReadWholeFile(const char* name, std::string& text) {
    // Names are limited to the 1023 bytes of the reader's name buffer.
    if (std::strlen(name) > 1023) return false;
    const host::FileHandle file = host::OpenFileForReading(name);
    if (file == host::kNoFile) return false;
    const std::int64_t size = host::FileSize(file);
    bool ok = size >= 0 && size < 0x7FFFFFFF;
    if (ok) {
        text.assign(static_cast<std::size_t>(size), '\0');
        std::uint32_t got = 0;
        ok = size == 0 || (host::ReadFile(file, text.data(), static_cast<std::uint32_t>(size), &got) &&
                           got == static_cast<std::uint32_t>(size));
    }
    host::CloseFile(file);
    return ok;
}

void GiveInfoLog(const Gl3dEntryPoints& gl, GLhandleARB handle, void (*logger)(const char*)) {
    if (logger == nullptr) return;
    GLint length = 0;
    gl.GetObjectParameterivARB(handle, GL_OBJECT_INFO_LOG_LENGTH_ARB, &length);
    if (length < 0) length = 0;
    // One byte more than the driver reports, and always terminated.
    std::vector<char> log(static_cast<std::size_t>(length) + 1, '\0');
    gl.GetInfoLogARB(handle, length + 1, nullptr, log.data());
    log[static_cast<std::size_t>(length)] = '\0';
    logger(log.data());
}

}  // namespace

std::uint8_t CheckShaderObjectStatus(std::uint32_t handle, std::uint8_t compile, void (*logger)(const char*)) {
    const Gl3dEntryPoints& gl = Gl3d();
    if (!gl.shaderObjects) return 0;
    GLint status = 0;
    gl.GetObjectParameterivARB(handle, compile ? GL_OBJECT_COMPILE_STATUS_ARB : GL_OBJECT_LINK_STATUS_ARB, &status);
    if (status != 0) return 1;
    GiveInfoLog(gl, handle, logger);
    return 0;
}

std::uint8_t Halcyon3D::LoadShader(std::uint32_t slot, const char* vertexFile, const char* fragmentFile,
                                   void (*logger)(const char*)) {
    if (slot >= kShaderSlotCount) return 0;
    const Gl3dEntryPoints& gl = Gl3d();
    if (!gl.shaderObjects) {
        if (logger != nullptr && shaderSupportNoticePending) {
            shaderSupportNoticePending = false;
            logger("No OpenGL 2.0 Shader Support");
        }
        return 0;
    }
    DeleteShaderSlot(slot);
    ShaderSlot& s = shaderSlots[slot];
    const struct {
        const char* name;
        GLenum kind;
        std::uint32_t* object;
    } stages[2] = {{vertexFile, GL_VERTEX_SHADER_ARB, &s.vertexShader},
                   {fragmentFile, GL_FRAGMENT_SHADER_ARB, &s.fragmentShader}};
    for (const auto& stage : stages) {
        if (stage.name == nullptr || stage.name[0] == '\0') continue;  // no such stage
        std::string text;
        // A file that cannot be opened or read whole leaves its stage out, silently.
        if (!ReadWholeFile(stage.name, text)) continue;
        const GLhandleARB object = gl.CreateShaderObjectARB(stage.kind);
        *stage.object = object;
        const GLcharARB* source = text.c_str();
        gl.ShaderSourceARB(object, 1, &source, nullptr);
        gl.CompileShaderARB(object);
        CheckShaderObjectStatus(object, 1, logger);  // a failed compile is logged, not fatal
    }
    if (s.vertexShader == 0 && s.fragmentShader == 0) return 0;
    s.program = gl.CreateProgramObjectARB();
    if (s.vertexShader != 0) gl.AttachObjectARB(s.program, s.vertexShader);
    if (s.fragmentShader != 0) gl.AttachObjectARB(s.program, s.fragmentShader);
    gl.LinkProgramARB(s.program);
    return CheckShaderObjectStatus(s.program, 0, logger);
}

void Halcyon3D::SetShaderFloat(const char* name, float value) {
    const Gl3dEntryPoints& gl = Gl3d();
    if (!gl.shaderObjects || currentShader >= kShaderSlotCount || name == nullptr) return;
    const GLint location = gl.GetUniformLocationARB(shaderSlots[currentShader].program, name);
    if (location != -1) gl.Uniform1fARB(location, value);
}

}  // namespace corvane
