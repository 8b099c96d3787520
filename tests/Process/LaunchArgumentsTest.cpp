/*
 * Checks that the shared client takes the bundle name from the launch argument before the last
 * one: the path itself with two arguments, and nullopt with one.
 */
#include <gtest/gtest.h>

#include "Platform/LaunchArguments.h"
#include "Process/LosslessAndVekClient.h"

TEST(LosslessAndVekClient, MainAppBundleNameIsTheEntryBeforeTheLast) {
    auto& client = LosslessAndVekClient::standardLosslessAndVekClient();
    EXPECT_EQ(&client, &LosslessAndVekClient::standardLosslessAndVekClient());
    LaunchArguments::setArguments({"/b/tool", "Editor", "/tmp/master"});
    EXPECT_EQ(client.getMainAppBundleName(), QString("Editor"));
    LaunchArguments::setArguments({"/b/tool", "/tmp/master"});
    EXPECT_EQ(client.getMainAppBundleName(), QString("/b/tool"));
    LaunchArguments::setArguments({"/b/tool"});
    EXPECT_EQ(client.getMainAppBundleName(), std::nullopt);
    // The argument list is emptied so later tests start without it.
    LaunchArguments::setArguments({});
}
