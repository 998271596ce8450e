#pragma once
// Helpers of the render environment tests: the module signed in with the
// render configuration of PagesTest::RenderConfigWithEnvs, form widgets by
// name, and the texts of lists and combo boxes.
#include <QComboBox>
#include <QListWidget>
#include <QStringList>
#include <QToolButton>
#include <QWidget>

#include "PagesTestKit.h"

namespace RenderEnvTest {

class SignedIn : public PagesTest::ModuleTest {
protected:
    void SetUp() override;
    // Errors shown so far, as "title|text".
    QStringList Errors() const;
};

template <class T = QWidget>
T* Child(QWidget* parent, const char* name)
{
    T* child = parent->findChild<T*>(name);
    EXPECT_NE(child, nullptr) << name;
    return child;
}

void Click(QWidget* parent, const char* button);
QStringList Texts(const QComboBox* box);
QStringList Texts(const QListWidget* list);
// A reply of a render environment call with `basic.ok`, `msg` and the
// environments of `envs` (ids into RenderConfigWithEnvs) in that order.
template <class Resp>
Resp EnvReply(bool ok, const std::string& msg, const QList<int>& envs = {});
// The environment `id` of RenderConfigWithEnvs.
bs::FindRenderConfigResp_RenderEnv Env(int id);

} // namespace RenderEnvTest
