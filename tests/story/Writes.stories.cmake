# Databases that cannot be written: an unwritable data folder and a damaged user database at logon.
target_sources(kz_story_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/WritesStory.cpp)
