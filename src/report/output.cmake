# Page preparation, rendering and export (report_output, QtGui only) and, with widgets, the
# preview window and printing (report_widgets).
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)

add_library(report_output STATIC
  layout/PreparedReport.h layout/PreparedReport.cpp
  layout/PreparationError.h
  layout/TextMetrics.h layout/TextMetrics.cpp
  layout/ColorMap.h layout/ColorMap.cpp
  layout/BandLayout.h layout/BandLayout.cpp
  layout/ReportPreparer.h layout/ReportPreparer.cpp
  render/PageRenderer.h render/PageRenderer.cpp
  export/ExportError.h
  export/Exporter.h export/Exporter.cpp
  export/PdfExporter.h export/PdfExporter.cpp
  export/PdfEncryption.h export/PdfEncryption.cpp
  export/ImageExporter.h export/ImageExporter.cpp
  export/TextGrid.h export/TextGrid.cpp
  export/Cp1252Encoder.h export/Cp1252Encoder.cpp
  export/CsvExporter.h export/CsvExporter.cpp
  export/HtmlExporter.h export/HtmlExporter.cpp
  export/ZipPackage.h export/ZipPackage.cpp
  export/OfficeXml.h
  export/XlsxExporter.h export/XlsxExporter.cpp
  export/DocxExporter.h export/DocxExporter.cpp
)
target_include_directories(report_output PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/..)
target_link_libraries(report_output PUBLIC report Qt6::Core Qt6::Gui PRIVATE PkgConfig::LIBZIP)

if(VGN_WITH_WIDGETS)
  add_library(report_widgets STATIC
    preview/ReportPrinter.h preview/ReportPrinter.cpp
    preview/PreviewWindow.h preview/PreviewWindow.cpp
    preview/PageView.h preview/PageView.cpp
  )
  target_link_libraries(report_widgets PUBLIC report_output Qt6::Widgets Qt6::PrintSupport)
endif()
