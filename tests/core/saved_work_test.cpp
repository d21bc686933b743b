// What counts as unsaved work: every part compared with how it was when it
// was last marked saved, so a change that is undone is no change.
#include "anim_fixture.h"
#include "core/scene/saved_work.h"

class SavedWork : public AnimTest {
protected:
    void SetUp() override
    {
        AnimTest::SetUp();
        MarkSceneSaved();
        MarkHeadSaved();
        MarkPosesSaved();
    }
};

TEST_F(SavedWork, EachPartCountsUntilItIsSavedOrUndone)
{
    EXPECT_EQ(UnsavedChanges(), 0);
    PhonemeTrack[1][40] = 35;
    EXPECT_EQ(UnsavedChanges(), UnsavedKeys);
    PhonemeTrack[1][40] = NoKey;
    EXPECT_EQ(UnsavedChanges(), 0) << "a key taken back again";

    PerformanceChannels[2].enabled = 1;
    EXPECT_EQ(UnsavedChanges(), UnsavedChannels);
    PerformanceChannels[2].x[7] = 0.5f;
    MarkSceneSaved();
    EXPECT_EQ(UnsavedChanges(), 0);
    PerformanceChannels[2].y[7] = 0.25f;
    EXPECT_EQ(UnsavedChanges(), UnsavedChannels);
    PerformanceChannels[2].enabled = 0;
    // A channel switched off keeps its samples, but they are saved no more.
    EXPECT_EQ(UnsavedChanges(), UnsavedChannels);

    neutral[3].x += 1;
    PoseSlot(50)[4].z -= 1;
    EXPECT_EQ(UnsavedChanges(), UnsavedChannels | UnsavedHead | UnsavedPoses);
    // The shown shape is no saved work: it is made again at every frame.
    MarkSceneSaved();
    MarkHeadSaved();
    MarkPosesSaved();
    DisplaySlot()[1].y += 3;
    EXPECT_EQ(UnsavedChanges(), 0);

    char text[64];
    DescribeUnsavedChanges(UnsavedKeys | UnsavedHead | UnsavedPoses, text, sizeof text);
    EXPECT_STREQ(text, "keys, sculpting, poses");
}
