# dock_add_proto_library(NAME <target> PROTO_DIR <dir> PROTOS <file>... [LITE]
#                        [DESCRIPTOR_SET <out-variable>])
#
# Generates messages and gRPC stubs from .proto files (named relative to
# PROTO_DIR, dependencies first) into a position-independent static library
# with hidden symbols. Generated headers are included as "<file>.pb.h" from
# the library's own include folder, so two protocols that reuse file names
# ("bs.proto") never meet. LITE protocols must carry
# `option optimize_for = LITE_RUNTIME;` and link protobuf-lite. DESCRIPTOR_SET
# names a variable that receives the path of a binary FileDescriptorSet
# (all files with their imports) for code that needs a private pool.
find_package(Protobuf REQUIRED)
find_package(gRPC CONFIG REQUIRED)
find_program(DOCK_GRPC_CPP_PLUGIN grpc_cpp_plugin REQUIRED)

function(dock_add_proto_library)
  cmake_parse_arguments(P "LITE" "NAME;PROTO_DIR;DESCRIPTOR_SET" "PROTOS" ${ARGN})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${P_NAME}_gen)
  file(MAKE_DIRECTORY ${out})
  set(srcs)
  set(hdrs)
  set(inputs)
  foreach(proto IN LISTS P_PROTOS)
    get_filename_component(stem ${proto} NAME_WE)
    get_filename_component(sub ${proto} DIRECTORY)
    if(sub)
      set(stem ${sub}/${stem})
    endif()
    list(APPEND srcs ${out}/${stem}.pb.cc ${out}/${stem}.grpc.pb.cc)
    list(APPEND hdrs ${out}/${stem}.pb.h ${out}/${stem}.grpc.pb.h)
    list(APPEND inputs ${P_PROTO_DIR}/${proto})
  endforeach()
  add_custom_command(
    OUTPUT ${srcs} ${hdrs}
    COMMAND protobuf::protoc
      --proto_path=${P_PROTO_DIR}
      --cpp_out=${out}
      --grpc_out=${out}
      --plugin=protoc-gen-grpc=${DOCK_GRPC_CPP_PLUGIN}
      ${P_PROTOS}
    DEPENDS ${inputs}
    WORKING_DIRECTORY ${P_PROTO_DIR}
    COMMENT "Generating ${P_NAME} from ${P_PROTOS}"
    VERBATIM)
  add_library(${P_NAME} STATIC ${srcs})
  dock_hidden_visibility(${P_NAME})
  # Generated code: without our warnings (dock_warnings), and quiet.
  set_target_properties(${P_NAME} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF DOCK_NO_WARNINGS ON)
  target_compile_options(${P_NAME} PRIVATE -w)
  target_include_directories(${P_NAME} PUBLIC ${out})
  if(P_LITE)
    target_link_libraries(${P_NAME} PUBLIC protobuf::libprotobuf-lite gRPC::grpc++)
  else()
    target_link_libraries(${P_NAME} PUBLIC protobuf::libprotobuf gRPC::grpc++)
  endif()
  if(P_DESCRIPTOR_SET)
    set(desc ${out}/${P_NAME}.desc)
    add_custom_command(
      OUTPUT ${desc}
      COMMAND protobuf::protoc --proto_path=${P_PROTO_DIR} --include_imports
        --descriptor_set_out=${desc} ${P_PROTOS}
      DEPENDS ${inputs}
      WORKING_DIRECTORY ${P_PROTO_DIR}
      VERBATIM)
    add_custom_target(${P_NAME}_descriptor DEPENDS ${desc})
    add_dependencies(${P_NAME} ${P_NAME}_descriptor)
    set(${P_DESCRIPTOR_SET} ${desc} PARENT_SCOPE)
  endif()
endfunction()
