# A modification the host refuses, said on the order window's status line with its reason, and
# the order-entry defaults of both markets saved and read back.
target_sources(kz_story_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/OrderRefusalStory.cpp)
