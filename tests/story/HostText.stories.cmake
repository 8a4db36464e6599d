# Text between the person and the host: a forged system message on the broadcast group is not
# shown and is logged, and a password letter the sign-on cannot carry is refused at the field.
target_sources(kz_story_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/HostTextStory.cpp)
