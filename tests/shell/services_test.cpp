// The shell's services that reach the document: the save and overwrite questions, the view's
// invalidation and the hit test on the document, and the document bound to the desktop.
#include "document/document_shell.h"
#include "document/mox_file.h"
#include "shell/app_core.h"
#include "shell/app_environment.h"
#include "shell/app_services.h"
#include "shell/core_objects.h"
#include "tests/shell/shell_fixture.h"

namespace {

class services : public shell_test {
protected:
    void SetUp() override {
        shell_test::SetUp();
        ASSERT_EQ(env_init(nullptr, ""), 1);
        ASSERT_EQ(app_startup(), 1);
        ASSERT_NE(g_core.document, nullptr);
    }
    void TearDown() override {
        app_shutdown();
        env_free();
        shell_test::TearDown();
    }
};

TEST_F(services, save_questions_and_the_document_on_the_desktop) {
    mox_file* doc = g_core.document;
    // Unmodified: nothing to save and nothing asked.
    EXPECT_EQ(save_document(nullptr, 1), 0);
    // Untitled and modified: the save dialog names the file first; cancelled, nothing is saved.
    doc->modified = 1;
    EXPECT_EQ(save_document(nullptr, 0), 0);
    EXPECT_EQ(doc->modified, 1);
    // Nothing to overwrite: no question.
    EXPECT_EQ(confirm_overwrite("", nullptr), 1);
    EXPECT_EQ(confirm_overwrite(folder_.file("missing.png").c_str(), nullptr), 1);
    // The document's view reaches the desktop's back buffer through the shell's binding.
    ASSERT_NE(g_document_shell.desktop_back_buffer, nullptr);
    EXPECT_EQ(g_document_shell.desktop_back_buffer(), g_core.desktop->window ? g_core.desktop->back_buffer : nullptr);
    // Outside any document view nothing is on the document.
    EXPECT_EQ(point_on_document(-5, -5, 0), 0);
}

} // namespace
