# The demo's day survives a restart: README's borrow entered, the program and the demo exchange
# stopped and started again with the same demo folder; F3 lists the borrow and its modification is
# accepted.
target_sources(kz_story_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/DemoRestartStory.cpp)
