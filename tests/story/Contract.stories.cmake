# The contract a window starts from: a market watch row made current for F3 and F8, a PRO auction
# order's member id with both markets signed on, and a trade's client offered to the client master.
target_sources(kz_story_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/ContractStory.cpp)
