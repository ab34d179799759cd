// The record of the OpenGL context's state: which calls it lets through to
// a context of counting stand-ins.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gpu/gl/gl_state_cache.h"

namespace {

std::vector<std::string> g_calls;

void APIENTRY Enable(GLenum) { g_calls.push_back("Enable"); }
void APIENTRY Disable(GLenum) { g_calls.push_back("Disable"); }
void APIENTRY Scissor(GLint, GLint, GLsizei, GLsizei) { g_calls.push_back("Scissor"); }
void APIENTRY BindFramebuffer(GLenum, GLuint) { g_calls.push_back("BindFramebuffer"); }
void APIENTRY BindBufferBase(GLenum, GLuint, GLuint) { g_calls.push_back("BindBufferBase"); }
void APIENTRY ActiveTexture(GLenum) {}
void APIENTRY BindTexture(GLenum, GLuint) { g_calls.push_back("BindTexture"); }

class GlStateCacheTest : public ::testing::Test {
 protected:
  GlStateCacheTest() {
    api_.Enable = Enable;
    api_.Disable = Disable;
    api_.Scissor = Scissor;
    api_.BindFramebuffer = BindFramebuffer;
    api_.BindBufferBase = BindBufferBase;
    api_.ActiveTexture = ActiveTexture;
    api_.BindTexture = BindTexture;
    g_calls.clear();
  }

  // The calls made since the last look.
  std::vector<std::string> Calls() {
    std::vector<std::string> calls;
    calls.swap(g_calls);
    return calls;
  }

  GlApi api_ = {};
  GlStateCache cache_{api_};
};

using CallList = std::vector<std::string>;

TEST_F(GlStateCacheTest, OnlyChangesReachTheContext) {
  cache_.Enable(GlStateCache::kScissorTest, true);
  cache_.Enable(GlStateCache::kScissorTest, true);
  cache_.Enable(GlStateCache::kBlend, true);
  EXPECT_EQ((CallList{"Enable", "Enable"}), Calls());
  cache_.Enable(GlStateCache::kScissorTest, false);
  cache_.Enable(GlStateCache::kScissorTest, false);
  EXPECT_EQ((CallList{"Disable"}), Calls());
  cache_.Scissor(0, 0, 8, 4);
  cache_.Scissor(0, 0, 8, 4);
  cache_.Scissor(0, 1, 8, 4);
  EXPECT_EQ((CallList{"Scissor", "Scissor"}), Calls());
  // The draw and read bindings are apart.
  cache_.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 3);
  cache_.BindFramebuffer(GL_READ_FRAMEBUFFER, 3);
  cache_.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 3);
  EXPECT_EQ((CallList{"BindFramebuffer", "BindFramebuffer"}), Calls());
}

// A device made anew has a new record over a context it knows nothing of,
// even where its values are those a context starts with.
TEST_F(GlStateCacheTest, ANewRecordLetsEveryFirstCallThrough) {
  cache_.Enable(GlStateCache::kCullFace, false);
  cache_.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  cache_.BindUniformBuffer(2, 5);
  cache_.BindTextures(1, 7, 0, GL_TEXTURE16);
  Calls();
  GlStateCache fresh(api_);
  fresh.Enable(GlStateCache::kCullFace, false);
  fresh.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  fresh.BindUniformBuffer(2, 5);
  fresh.BindTextures(1, 7, 0, GL_TEXTURE16);
  const CallList first = {"Disable", "BindFramebuffer", "BindBufferBase", "BindTexture",
                         "BindTexture"};
  EXPECT_EQ(first, Calls());
}

// The context unbinds a deleted object; one made later under its name
// must be bound again.
TEST_F(GlStateCacheTest, ANameDeletedIsBoundAgain) {
  cache_.BindUniformBuffer(16, 5);
  cache_.BindUniformBuffer(17, 6);
  cache_.BindTextures(0, 9, 0, GL_TEXTURE16);
  cache_.BindTextures(3, 0, 9, GL_TEXTURE16);
  cache_.BindTextures(4, 8, 0, GL_TEXTURE16);
  Calls();
  cache_.BufferDeleted(5);
  cache_.TextureDeleted(9);
  cache_.BindUniformBuffer(16, 5);
  cache_.BindUniformBuffer(17, 6);
  EXPECT_EQ((CallList{"BindBufferBase"}), Calls());
  cache_.BindTextures(0, 9, 0, GL_TEXTURE16);
  cache_.BindTextures(3, 0, 9, GL_TEXTURE16);
  cache_.BindTextures(4, 8, 0, GL_TEXTURE16);
  EXPECT_EQ(4u, Calls().size());
}

}  // namespace
