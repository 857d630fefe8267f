# File gathering: the pure intake logic of the file list, kept apart so the model's library can list it.
set(PALLOWMERE_APP_GATHERING_SOURCES
    FileGathering.cpp
    FileGathering.h
    FileSystemProbe.cpp
    FileSystemProbe.h)
