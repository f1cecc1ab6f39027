# refhash's one list of sources and how each is compiled, for every build that
# makes the library: the product (refhash), the permutation copy for processors
# without BMI (refhash_portable), and the fuzz project's instrumented copy.
#
#   add_refhash_library(<name> [EXCLUDE_FROM_ALL] [DEFINITIONS <definition>...])
set(REFHASH_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR})

function(add_refhash_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "EXCLUDE_FROM_ALL" "" "DEFINITIONS")
  set(sources
    keccak_permutation.cpp
    keccak_sponge.cpp
    dataset_item.cpp
    derive_items.cpp
    derive_path_plain.cpp
    derive_path_avx2.cpp
    derive_path_avx512.cpp
    parallel_chunks.cpp
    parallel_derive.cpp
    item_text.cpp
    search_dataset.cpp
    search_hash.cpp
    search_path_plain.cpp
    search_path_avx2.cpp
    search_path_avx512.cpp
    parallel_search.cpp
    search_solutions.cpp
    derived_dataset.cpp
  )
  list(TRANSFORM sources PREPEND ${REFHASH_SOURCE_DIR}/)
  set(exclude "")
  if(arg_EXCLUDE_FROM_ALL)
    set(exclude EXCLUDE_FROM_ALL)
  endif()
  add_library(${name} STATIC ${exclude} ${sources})
  cmake_path(GET REFHASH_SOURCE_DIR PARENT_PATH repo_root)
  target_include_directories(${name} PUBLIC ${repo_root})
  target_compile_features(${name} PUBLIC cxx_std_17)
  find_package(Threads REQUIRED)
  target_link_libraries(${name} PUBLIC Threads::Threads)
  target_compile_definitions(${name} PRIVATE ${arg_DEFINITIONS})

  # deriveItems' and searchNonces' wider code paths: files compiled for AVX2 and for AVX-512,
  # entered only after the processor has been asked for those instructions. The
  # rest of the library stays for any x86-64.
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$" AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    set_source_files_properties(${REFHASH_SOURCE_DIR}/derive_path_avx2.cpp ${REFHASH_SOURCE_DIR}/search_path_avx2.cpp
      PROPERTIES COMPILE_OPTIONS "-mavx2;-mbmi;-mbmi2")
    set_source_files_properties(${REFHASH_SOURCE_DIR}/derive_path_avx512.cpp ${REFHASH_SOURCE_DIR}/search_path_avx512.cpp
      PROPERTIES COMPILE_OPTIONS "-mavx512f;-mavx512vl;-mbmi;-mbmi2")
    target_compile_definitions(${name} PRIVATE REFHASH_X86_PATHS)
  endif()
endfunction()
