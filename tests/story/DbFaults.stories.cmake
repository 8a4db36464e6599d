# The local database's files as a person meets them: an index out of step with its table named
# after the logon with what to do; a signal to end and a clean exit that log off, keep every
# order and trade and leave no write-ahead log beside any database.
target_sources(kz_story_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/DamagedIndexStory.cpp
                                      ${CMAKE_CURRENT_SOURCE_DIR}/EndingStory.cpp)
