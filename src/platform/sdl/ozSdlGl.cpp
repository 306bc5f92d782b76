/*
 * Fills an ozGl table with function addresses obtained from SDL, then works out which optional
 * features the current context offers. Required names are gathered into one flag and optional ones
 * into per-feature flags. Only after the required set is complete does the loader call through the
 * table itself, to read the version and the extension list. The optional vertex, depth and fence
 * features depend on those two strings, so the lookups have to come first.
 */
#include "platform/sdl/ozSdlGl.h"

#include <cstring>

namespace {

// Stores the address even when it is null, so a missed slot reads as null afterwards. The fallback
// name is tried only when the first lookup gives nothing; F is deduced from the slot, so the cast
// takes the slot's own type.
template <class F>
bool find(F* slot, const char* name, const char* fallback = nullptr) {
    void* p = SDL_GL_GetProcAddress(name);
    if (!p && fallback) p = SDL_GL_GetProcAddress(fallback);
    *slot = reinterpret_cast<F>(p);
    return p != nullptr;
}

// Matches whole names in a space-separated list. A plain substring search would accept
// "GL_ARB_sync" inside a longer name such as "GL_ARB_sync_x"; here the character after the match
// is '_', so the search moves on.
bool has_extension(const char* list, const char* name) {
    // The driver may answer null for the list; then no extension counts as present.
    if (!list) return false;
    const size_t length = std::strlen(name);
    for (const char* p = std::strstr(list, name); p; p = std::strstr(p + 1, name))
        if ((p == list || p[-1] == ' ') && (p[length] == ' ' || p[length] == '\0')) return true;
    return false;
}

}  // namespace

bool oz_gl_load(ozGl* gl) {
    bool ok = true;
    // The &= form does not short-circuit, so one missing name clears ok while the remaining slots
    // are still looked up.
    ok &= find(&gl->GetString, "glGetString");
    ok &= find(&gl->GetIntegerv, "glGetIntegerv");
    ok &= find(&gl->GetError, "glGetError");
    ok &= find(&gl->Enable, "glEnable");
    ok &= find(&gl->Disable, "glDisable");
    ok &= find(&gl->Viewport, "glViewport");
    ok &= find(&gl->ClearColor, "glClearColor");
    ok &= find(&gl->ClearDepth, "glClearDepth");
    ok &= find(&gl->Clear, "glClear");
    ok &= find(&gl->DepthMask, "glDepthMask");
    ok &= find(&gl->ColorMask, "glColorMask");
    ok &= find(&gl->DepthFunc, "glDepthFunc");
    ok &= find(&gl->DepthRange, "glDepthRange");
    ok &= find(&gl->BlendFunc, "glBlendFunc");
    ok &= find(&gl->BlendEquation, "glBlendEquation", "glBlendEquationEXT");
    ok &= find(&gl->CullFace, "glCullFace");
    ok &= find(&gl->FrontFace, "glFrontFace");
    ok &= find(&gl->ShadeModel, "glShadeModel");
    ok &= find(&gl->MatrixMode, "glMatrixMode");
    ok &= find(&gl->LoadMatrixf, "glLoadMatrixf");
    ok &= find(&gl->LoadIdentity, "glLoadIdentity");
    ok &= find(&gl->Ortho, "glOrtho");
    ok &= find(&gl->EnableClientState, "glEnableClientState");
    ok &= find(&gl->DisableClientState, "glDisableClientState");
    ok &= find(&gl->VertexPointer, "glVertexPointer");
    ok &= find(&gl->ColorPointer, "glColorPointer");
    ok &= find(&gl->TexCoordPointer, "glTexCoordPointer");
    ok &= find(&gl->DrawArrays, "glDrawArrays");
    ok &= find(&gl->DrawElements, "glDrawElements");
    ok &= find(&gl->Flush, "glFlush");
    ok &= find(&gl->Color4ub, "glColor4ub");
    ok &= find(&gl->TexCoord2f, "glTexCoord2f");
    ok &= find(&gl->GenTextures, "glGenTextures");
    ok &= find(&gl->DeleteTextures, "glDeleteTextures");
    ok &= find(&gl->BindTexture, "glBindTexture");
    ok &= find(&gl->TexImage2D, "glTexImage2D");
    ok &= find(&gl->TexParameteri, "glTexParameteri");
    ok &= find(&gl->TexEnvi, "glTexEnvi");
    ok &= find(&gl->Fogi, "glFogi");
    ok &= find(&gl->Fogf, "glFogf");
    ok &= find(&gl->Fogfv, "glFogfv");
    ok &= find(&gl->Hint, "glHint");
    ok &= find(&gl->ReadPixels, "glReadPixels");
    ok &= find(&gl->ReadBuffer, "glReadBuffer");
    ok &= find(&gl->PixelStorei, "glPixelStorei");
    ok &= find(&gl->Finish, "glFinish");
    ok &= find(&gl->Begin, "glBegin");
    ok &= find(&gl->End, "glEnd");
    ok &= find(&gl->Vertex2f, "glVertex2f");
    // Framebuffer objects are required, under either the core or the EXT name.
    ok &= find(&gl->GenFramebuffers, "glGenFramebuffers", "glGenFramebuffersEXT");
    ok &= find(&gl->DeleteFramebuffers, "glDeleteFramebuffers", "glDeleteFramebuffersEXT");
    ok &= find(&gl->BindFramebuffer, "glBindFramebuffer", "glBindFramebufferEXT");
    ok &= find(&gl->FramebufferRenderbuffer, "glFramebufferRenderbuffer", "glFramebufferRenderbufferEXT");
    ok &= find(&gl->CheckFramebufferStatus, "glCheckFramebufferStatus", "glCheckFramebufferStatusEXT");
    ok &= find(&gl->GenRenderbuffers, "glGenRenderbuffers", "glGenRenderbuffersEXT");
    ok &= find(&gl->DeleteRenderbuffers, "glDeleteRenderbuffers", "glDeleteRenderbuffersEXT");
    ok &= find(&gl->BindRenderbuffer, "glBindRenderbuffer", "glBindRenderbufferEXT");
    ok &= find(&gl->RenderbufferStorage, "glRenderbufferStorage", "glRenderbufferStorageEXT");
    // Blitting is optional: a miss clears has_blit and leaves ok alone.
    gl->has_blit = find(&gl->BlitFramebuffer, "glBlitFramebuffer", "glBlitFramebufferEXT");
    // Plain assignment starts the group and &= narrows it, so the flag holds only when all five
    // functions were found. Missing BufferSubData alone turns it off.
    gl->has_buffers = find(&gl->GenBuffers, "glGenBuffers", "glGenBuffersARB");
    gl->has_buffers &= find(&gl->DeleteBuffers, "glDeleteBuffers", "glDeleteBuffersARB");
    gl->has_buffers &= find(&gl->BindBuffer, "glBindBuffer", "glBindBufferARB");
    gl->has_buffers &= find(&gl->BufferData, "glBufferData", "glBufferDataARB");
    gl->has_buffers &= find(&gl->BufferSubData, "glBufferSubData", "glBufferSubDataARB");
    gl->has_queries = find(&gl->GenQueries, "glGenQueries", "glGenQueriesARB");
    gl->has_queries &= find(&gl->DeleteQueries, "glDeleteQueries", "glDeleteQueriesARB");
    gl->has_queries &= find(&gl->BeginQuery, "glBeginQuery", "glBeginQueryARB");
    gl->has_queries &= find(&gl->EndQuery, "glEndQuery", "glEndQueryARB");
    gl->has_queries &= find(&gl->GetQueryObjectuiv, "glGetQueryObjectuiv", "glGetQueryObjectuivARB");
    // The && stops at the first miss, so later fence slots may stay unwritten.
    const bool sync_found = find(&gl->FenceSync, "glFenceSync") && find(&gl->ClientWaitSync, "glClientWaitSync") &&
                            find(&gl->DeleteSync, "glDeleteSync");
    // Must precede the calls below, which go through GetString and GetError.
    if (!ok) return false;

    GLint major = 0;
    const char* version = reinterpret_cast<const char*>(gl->GetString(GL_VERSION));
    // Takes the first digit only: "2.1" gives 2. A null version leaves 0 and is refused on the
    // next line, so version[2] below is read only from a real string.
    if (version) major = version[0] - '0';
    if (major < 2) return false;
    const char* extensions = reinterpret_cast<const char*>(gl->GetString(GL_EXTENSIONS));
    gl->GetError();  // GL_EXTENSIONS is refused by core contexts; they are never asked for
    // version[2] is the minor digit: "3.3" passes at once, while "3.1" has to find one of the
    // extensions.
    gl->has_bgra = major >= 4 || (major == 3 && version[2] >= '2') || has_extension(extensions, "GL_ARB_vertex_array_bgra") ||
                   has_extension(extensions, "GL_EXT_vertex_array_bgra");
    gl->has_depth_clamp = major >= 4 || (major == 3 && version[2] >= '2') || has_extension(extensions, "GL_ARB_depth_clamp") ||
                          has_extension(extensions, "GL_NV_depth_clamp");
    // A driver may answer any name it is asked for: the fences are used
    // only where the version or the extension list has them.
    gl->has_sync = sync_found && (major >= 4 || (major == 3 && version[2] >= '2') ||
                                  has_extension(extensions, "GL_ARB_sync"));
    return true;
}
