# fuzz_render: a command line and a model file through orbitrax-render's path (its option parser,
# the viewer's start with the structure reader, the scene, the image writers), the image composed
# in memory. The renderer's own sources are named here: their folders are not configured in a
# fuzz build.
find_package(PNG REQUIRED)
orbitrax_fuzzer(render
    SOURCES fuzz_render.cpp ${PROJECT_SOURCE_DIR}/tools/RenderOptions.cpp
    DEPS orbitrax_script orbitrax_render orbitrax_document orbitrax_settings orbitrax_import orbitrax_model
        PNG::PNG)
