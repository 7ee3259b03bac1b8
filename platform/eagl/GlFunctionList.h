#pragma once
// The GL ES entry points the renderer calls, as one list: EAGL_GL_FUNCTIONS(X)
// calls X(return type, name, (parameters), (arguments)) once per entry point.
// The dispatch table (GlFunctions.h) and the tests' recording wrapper are
// both made from it, so a call cannot bypass the table.

#include "platform/eagl/GlTypes.h"

// clang-format off
#define EAGL_GL_FUNCTIONS(X) \
    X(GLenum, glGetError, (), ()) \
    X(const GLubyte*, glGetString, (GLenum name), (name)) \
    X(void, glGetFloatv, (GLenum pname, GLfloat* data), (pname, data)) \
    X(void, glGetIntegerv, (GLenum pname, GLint* data), (pname, data)) \
    X(void, glGetBooleanv, (GLenum pname, GLboolean* data), (pname, data)) \
    X(void, glFlush, (), ()) \
    X(void, glFinish, (), ()) \
    X(void, glPixelStorei, (GLenum pname, GLint param), (pname, param)) \
    X(void, glReadPixels, (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels), (x, y, width, height, format, type, pixels)) \
    X(void, glGenRenderbuffers, (GLsizei n, GLuint* names), (n, names)) \
    X(void, glDeleteRenderbuffers, (GLsizei n, const GLuint* names), (n, names)) \
    X(void, glBindRenderbuffer, (GLenum target, GLuint name), (target, name)) \
    X(void, glRenderbufferStorage, (GLenum target, GLenum format, GLsizei width, GLsizei height), (target, format, width, height)) \
    X(void, glRenderbufferStorageMultisample, (GLenum target, GLsizei samples, GLenum format, GLsizei width, GLsizei height), (target, samples, format, width, height)) \
    X(void, glGetRenderbufferParameteriv, (GLenum target, GLenum pname, GLint* value), (target, pname, value)) \
    X(void, glGenFramebuffers, (GLsizei n, GLuint* names), (n, names)) \
    X(void, glDeleteFramebuffers, (GLsizei n, const GLuint* names), (n, names)) \
    X(void, glBindFramebuffer, (GLenum target, GLuint name), (target, name)) \
    X(void, glFramebufferRenderbuffer, (GLenum target, GLenum attachment, GLenum rbTarget, GLuint name), (target, attachment, rbTarget, name)) \
    X(void, glFramebufferTexture2D, (GLenum target, GLenum attachment, GLenum texTarget, GLuint name, GLint level), (target, attachment, texTarget, name, level)) \
    X(GLenum, glCheckFramebufferStatus, (GLenum target), (target)) \
    X(void, glBlitFramebuffer, (GLint sx0, GLint sy0, GLint sx1, GLint sy1, GLint dx0, GLint dy0, GLint dx1, GLint dy1, GLbitfield mask, GLenum filter), (sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1, mask, filter)) \
    X(void, glInvalidateFramebuffer, (GLenum target, GLsizei count, const GLenum* attachments), (target, count, attachments)) \
    X(void, glDiscardFramebufferEXT, (GLenum target, GLsizei count, const GLenum* attachments), (target, count, attachments)) \
    X(void, glGenTextures, (GLsizei n, GLuint* names), (n, names)) \
    X(void, glDeleteTextures, (GLsizei n, const GLuint* names), (n, names)) \
    X(void, glBindTexture, (GLenum target, GLuint name), (target, name)) \
    X(void, glActiveTexture, (GLenum unit), (unit)) \
    X(void, glTexImage2D, (GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border, GLenum format, GLenum type, const void* pixels), (target, level, internalFormat, width, height, border, format, type, pixels)) \
    X(void, glTexSubImage2D, (GLenum target, GLint level, GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, const void* pixels), (target, level, x, y, width, height, format, type, pixels)) \
    X(void, glCompressedTexImage2D, (GLenum target, GLint level, GLenum internalFormat, GLsizei width, GLsizei height, GLint border, GLsizei size, const void* data), (target, level, internalFormat, width, height, border, size, data)) \
    X(void, glHint, (GLenum target, GLenum mode), (target, mode)) \
    X(void, glTexParameteri, (GLenum target, GLenum pname, GLint param), (target, pname, param)) \
    X(void, glGetTexParameteriv, (GLenum target, GLenum pname, GLint* params), (target, pname, params)) \
    X(void, glCopyTexImage2D, (GLenum target, GLint level, GLenum internalformat, GLint x, GLint y, GLsizei width, GLsizei height, GLint border), (target, level, internalformat, x, y, width, height, border)) \
    X(void, glCopyTexSubImage2D, (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y, GLsizei width, GLsizei height), (target, level, xoffset, yoffset, x, y, width, height)) \
    X(void, glViewport, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height)) \
    X(void, glScissor, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height)) \
    X(void, glEnable, (GLenum cap), (cap)) \
    X(void, glDisable, (GLenum cap), (cap)) \
    X(void, glClearColor, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a)) \
    X(void, glClearDepthf, (GLfloat depth), (depth)) \
    X(void, glClearStencil, (GLint stencil), (stencil)) \
    X(void, glClear, (GLbitfield mask), (mask)) \
    X(void, glBlendFunc, (GLenum source, GLenum destination), (source, destination)) \
    X(void, glColorMask, (GLboolean r, GLboolean g, GLboolean b, GLboolean a), (r, g, b, a)) \
    X(void, glDepthFunc, (GLenum func), (func)) \
    X(void, glDepthMask, (GLboolean flag), (flag)) \
    X(void, glStencilMask, (GLuint mask), (mask)) \
    X(void, glStencilFunc, (GLenum func, GLint reference, GLuint mask), (func, reference, mask)) \
    X(void, glStencilOp, (GLenum fail, GLenum depthFail, GLenum pass), (fail, depthFail, pass)) \
    X(void, glStencilFuncSeparate, (GLenum face, GLenum func, GLint reference, GLuint mask), (face, func, reference, mask)) \
    X(void, glStencilOpSeparate, (GLenum face, GLenum fail, GLenum depthFail, GLenum pass), (face, fail, depthFail, pass)) \
    X(GLboolean, glIsEnabled, (GLenum capability), (capability)) \
    X(void, glCullFace, (GLenum mode), (mode)) \
    X(void, glUseProgram, (GLuint program), (program)) \
    X(void, glBindBuffer, (GLenum target, GLuint name), (target, name)) \
    X(void, glEnableVertexAttribArray, (GLuint index), (index)) \
    X(void, glDisableVertexAttribArray, (GLuint index), (index)) \
    X(void, glVertexAttrib4f, (GLuint index, GLfloat x, GLfloat y, GLfloat z, GLfloat w), (index, x, y, z, w)) \
    X(void, glVertexAttribDivisor, (GLuint index, GLuint divisor), (index, divisor)) \
    X(void, glGetVertexAttribiv, (GLuint index, GLenum pname, GLint* value), (index, pname, value)) \
    X(void, glGetVertexAttribPointerv, (GLuint index, GLenum pname, void** pointer), (index, pname, pointer)) \
    X(void, glVertexAttribPointer, (GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride, const void* pointer), (index, size, type, normalized, stride, pointer)) \
    X(GLuint, glCreateShader, (GLenum kind), (kind)) \
    X(void, glShaderSource, (GLuint shader, GLsizei count, const GLchar* const* strings, const GLint* lengths), (shader, count, strings, lengths)) \
    X(void, glCompileShader, (GLuint shader), (shader)) \
    X(void, glGetShaderiv, (GLuint shader, GLenum pname, GLint* value), (shader, pname, value)) \
    X(void, glDeleteShader, (GLuint shader), (shader)) \
    X(GLuint, glCreateProgram, (), ()) \
    X(void, glAttachShader, (GLuint program, GLuint shader), (program, shader)) \
    X(void, glBindAttribLocation, (GLuint program, GLuint index, const GLchar* name), (program, index, name)) \
    X(void, glLinkProgram, (GLuint program), (program)) \
    X(void, glGetProgramiv, (GLuint program, GLenum pname, GLint* value), (program, pname, value)) \
    X(GLint, glGetAttribLocation, (GLuint program, const GLchar* name), (program, name)) \
    X(GLint, glGetUniformLocation, (GLuint program, const GLchar* name), (program, name)) \
    X(void, glUniform1i, (GLint location, GLint value), (location, value)) \
    X(void, glDeleteProgram, (GLuint program), (program)) \
    X(void, glDrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count)) \
    X(void, glDetachShader, (GLuint program, GLuint shader), (program, shader)) \
    X(void, glGetShaderInfoLog, (GLuint shader, GLsizei size, GLsizei* length, GLchar* log), (shader, size, length, log)) \
    X(void, glGetProgramInfoLog, (GLuint program, GLsizei size, GLsizei* length, GLchar* log), (program, size, length, log)) \
    X(void, glUniform4f, (GLint location, GLfloat x, GLfloat y, GLfloat z, GLfloat w), (location, x, y, z, w)) \
    X(void, glUniform1f, (GLint location, GLfloat a), (location, a)) \
    X(void, glUniform2f, (GLint location, GLfloat a, GLfloat b), (location, a, b)) \
    X(void, glUniform3f, (GLint location, GLfloat a, GLfloat b, GLfloat c), (location, a, b, c)) \
    X(void, glUniform1fv, (GLint location, GLsizei count, const GLfloat* values), (location, count, values)) \
    X(void, glUniform2fv, (GLint location, GLsizei count, const GLfloat* values), (location, count, values)) \
    X(void, glUniform3fv, (GLint location, GLsizei count, const GLfloat* values), (location, count, values)) \
    X(void, glUniform4fv, (GLint location, GLsizei count, const GLfloat* values), (location, count, values)) \
    X(void, glUniformMatrix3fv, (GLint location, GLsizei count, GLboolean transpose, const GLfloat* values), (location, count, transpose, values)) \
    X(void, glUniformMatrix4fv, (GLint location, GLsizei count, GLboolean transpose, const GLfloat* values), (location, count, transpose, values)) \
    X(void, glBlendFuncSeparate, (GLenum sourceRgb, GLenum destinationRgb, GLenum sourceAlpha, GLenum destinationAlpha), (sourceRgb, destinationRgb, sourceAlpha, destinationAlpha)) \
    X(void, glBlendEquationSeparate, (GLenum rgb, GLenum alpha), (rgb, alpha)) \
    X(void, glLineWidth, (GLfloat width), (width)) \
    X(void, glGetUniformfv, (GLuint program, GLint location, GLfloat* values), (program, location, values)) \
    X(void, glGenBuffers, (GLsizei n, GLuint* names), (n, names)) \
    X(void, glDeleteBuffers, (GLsizei n, const GLuint* names), (n, names)) \
    X(void, glBufferData, (GLenum target, GLsizeiptr size, const void* data, GLenum usage), (target, size, data, usage)) \
    X(void, glBufferSubData, (GLenum target, GLintptr offset, GLsizeiptr size, const void* data), (target, offset, size, data)) \
    X(void, glDrawElements, (GLenum mode, GLsizei count, GLenum type, const void* indices), (mode, count, type, indices)) \
    X(void, glDrawElementsInstanced, (GLenum mode, GLsizei count, GLenum type, const void* indices, GLsizei instances), (mode, count, type, indices, instances)) \
    X(void, glGenerateMipmap, (GLenum target), (target)) \
    X(void, glDrawBuffers, (GLsizei n, const GLenum* buffers), (n, buffers))
// clang-format on
