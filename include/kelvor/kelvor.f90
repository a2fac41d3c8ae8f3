! libkelvor from Fortran: explicit interfaces to the slot interface and the
! blocks shared with the library. Compile this file with your program
! (gfortran -c kelvor.f90) and `use kelvor`. Texts are passed as ordinary
! CHARACTER variables; the module hands their length to the library.
!
! Densities: f(-6:6) = x*f for tbar .. t. Slots 1..3, members 0..nmem.
module kelvor
  use, intrinsic :: iso_c_binding, only: c_char, c_double, c_int32_t, c_size_t
  implicit none
  private :: c_char, c_double, c_int32_t, c_size_t

  ! The core's control block: set names, member counts, default members per
  ! slot, and the member selected last.
  type, bind(c) :: kelvor_name_block
    character(kind=c_char) :: name(16, 3)
    integer(c_int32_t) :: nmem(3), ndef(3), mem
  end type
  type(kelvor_name_block), bind(c, name="NAME") :: kelvor_name

  ! The control words (word 19 is the verbosity: "SILENT", "LOWKEY", ...),
  ! their values, and the marker of the blocks' initialisation.
  type, bind(c) :: kelvor_zepcontrol_block
    character(kind=c_char) :: words(20, 20)
    real(c_double) :: values(20)
    character(kind=c_char) :: marker(20)
  end type
  type(kelvor_zepcontrol_block), bind(c, name="zepcontrol") :: kelvor_zepcontrol

  ! Charm, bottom and top mass of each slot (GeV).
  type, bind(c) :: kelvor_masses_block
    real(c_double) :: charm(3), bottom(3), top(3)
  end type
  type(kelvor_masses_block), bind(c, name="masses_ZEP") :: kelvor_masses

  ! The x and Q^2 limits of the set selected last by pdfset: xmin, xmax,
  ! q2min, q2max.
  real(c_double), bind(c, name="W50513") :: w50513(4)

  interface
    subroutine initpdfm(nset, mem) bind(c, name="initpdfm")
      import :: c_int32_t
      integer(c_int32_t), intent(in) :: nset, mem
    end subroutine
    subroutine initpdf(mem) bind(c, name="initpdf")
      import :: c_int32_t
      integer(c_int32_t), intent(in) :: mem
    end subroutine
    subroutine numberpdfm(nset, n) bind(c, name="numberpdfm")
      import :: c_int32_t
      integer(c_int32_t), intent(in) :: nset
      integer(c_int32_t), intent(out) :: n
    end subroutine
    subroutine numberpdf(n) bind(c, name="numberpdf")
      import :: c_int32_t
      integer(c_int32_t), intent(out) :: n
    end subroutine
    subroutine evolvepdfm(nset, x, q, f) bind(c, name="evolvepdfm")
      import :: c_int32_t, c_double
      integer(c_int32_t), intent(in) :: nset
      real(c_double), intent(in) :: x, q
      real(c_double), intent(out) :: f(-6:6)
    end subroutine
    subroutine evolvepdf(x, q, f) bind(c, name="evolvepdf")
      import :: c_double
      real(c_double), intent(in) :: x, q
      real(c_double), intent(out) :: f(-6:6)
    end subroutine
    subroutine evolvepdfphotonm(nset, x, q, f, photon) bind(c, name="evolvepdfphotonm")
      import :: c_int32_t, c_double
      integer(c_int32_t), intent(in) :: nset
      real(c_double), intent(in) :: x, q
      real(c_double), intent(out) :: f(-6:6), photon
    end subroutine
    subroutine evolvepdfphoton(x, q, f, photon) bind(c, name="evolvepdfphoton")
      import :: c_double
      real(c_double), intent(in) :: x, q
      real(c_double), intent(out) :: f(-6:6), photon
    end subroutine
    function alphaspdfm(nset, q) bind(c, name="alphaspdfm") result(alphas)
      import :: c_int32_t, c_double
      integer(c_int32_t), intent(in) :: nset
      real(c_double), intent(in) :: q
      real(c_double) :: alphas
    end function
    function alphaspdf(q) bind(c, name="alphaspdf") result(alphas)
      import :: c_double
      real(c_double), intent(in) :: q
      real(c_double) :: alphas
    end function
    subroutine getxmin(mem, x) bind(c, name="getxmin")
      import :: c_int32_t, c_double
      integer(c_int32_t), intent(in) :: mem
      real(c_double), intent(out) :: x
    end subroutine
    subroutine getxmax(mem, x) bind(c, name="getxmax")
      import :: c_int32_t, c_double
      integer(c_int32_t), intent(in) :: mem
      real(c_double), intent(out) :: x
    end subroutine
    subroutine getq2min(mem, q2) bind(c, name="getq2min")
      import :: c_int32_t, c_double
      integer(c_int32_t), intent(in) :: mem
      real(c_double), intent(out) :: q2
    end subroutine
    subroutine getq2max(mem, q2) bind(c, name="getq2max")
      import :: c_int32_t, c_double
      integer(c_int32_t), intent(in) :: mem
      real(c_double), intent(out) :: q2
    end subroutine
    subroutine getorderpdf(order) bind(c, name="getorderpdf")
      import :: c_int32_t
      integer(c_int32_t), intent(out) :: order
    end subroutine
    subroutine getorderas(order) bind(c, name="getorderas")
      import :: c_int32_t
      integer(c_int32_t), intent(out) :: order
    end subroutine
    subroutine getlam4m(nset, mem, lambda4) bind(c, name="getlam4m")
      import :: c_int32_t, c_double
      integer(c_int32_t), intent(in) :: nset, mem
      real(c_double), intent(out) :: lambda4
    end subroutine
    subroutine getlam5m(nset, mem, lambda5) bind(c, name="getlam5m")
      import :: c_int32_t, c_double
      integer(c_int32_t), intent(in) :: nset, mem
      real(c_double), intent(out) :: lambda5
    end subroutine

    ! The numbered-set interface (pdfset: see the module procedure below).
    subroutine structm(x, scale, upv, dnv, usea, dsea, str, chm, bot, top, glu) &
        bind(c, name="structm")
      import :: c_double
      real(c_double), intent(in) :: x, scale
      real(c_double), intent(out) :: upv, dnv, usea, dsea, str, chm, bot, top, glu
    end subroutine
    subroutine structp(x, scale, p2, ip2, upv, dnv, usea, dsea, str, chm, bot, top, glu) &
        bind(c, name="structp")
      import :: c_double, c_int32_t
      real(c_double), intent(in) :: x, scale, p2
      integer(c_int32_t), intent(in) :: ip2
      real(c_double), intent(out) :: upv, dnv, usea, dsea, str, chm, bot, top, glu
    end subroutine
    subroutine pftopdg(x, scale, f) bind(c, name="pftopdg")
      import :: c_double
      real(c_double), intent(in) :: x, scale
      real(c_double), intent(out) :: f(-6:6)
    end subroutine
    subroutine getdesc() bind(c, name="getdesc")
    end subroutine
    subroutine getdescm(nset) bind(c, name="getdescm")
      import :: c_int32_t
      integer(c_int32_t), intent(in) :: nset
    end subroutine
    subroutine pdfsta() bind(c, name="pdfsta")
    end subroutine

    ! Gives the control blocks their starting contents (once per process;
    ! every load does it too): call it before writing a control word by hand.
    subroutine slot_init() bind(c, name="slot_init")
    end subroutine

    ! The text-taking operations, with the text's length passed explicitly;
    ! call them through the module procedures below.
    subroutine kelvor_c_initpdfsetbynamem(nset, name, len) bind(c, name="initpdfsetbynamem")
      import :: c_int32_t, c_char, c_size_t
      integer(c_int32_t), intent(in) :: nset
      character(kind=c_char), intent(in) :: name(*)
      integer(c_size_t), value :: len
    end subroutine
    subroutine kelvor_c_initpdfsetbyname(name, len) bind(c, name="initpdfsetbyname")
      import :: c_char, c_size_t
      character(kind=c_char), intent(in) :: name(*)
      integer(c_size_t), value :: len
    end subroutine
    subroutine kelvor_c_pdfset(parm, value, len) bind(c, name="pdfset")
      import :: c_char, c_double, c_size_t
      character(kind=c_char), intent(in) :: parm(*)
      real(c_double), intent(inout) :: value(*)
      integer(c_size_t), value :: len
    end subroutine
    subroutine kelvor_c_setzepparm(text, len) bind(c, name="setzepparm")
      import :: c_char, c_size_t
      character(kind=c_char), intent(in) :: text(*)
      integer(c_size_t), value :: len
    end subroutine
  end interface

contains

  ! Loads a set (a path, or a name in the set directory) into slot nset.
  subroutine initpdfsetbynamem(nset, name)
    integer(c_int32_t), intent(in) :: nset
    character(len=*), intent(in) :: name
    call kelvor_c_initpdfsetbynamem(nset, name, len(name, kind=c_size_t))
  end subroutine

  subroutine initpdfsetbyname(name)
    character(len=*), intent(in) :: name
    call kelvor_c_initpdfsetbyname(name, len(name, kind=c_size_t))
  end subroutine

  ! Selects a numbered set: parm(1) = 'DEFAULT', value(1) = the set number
  ! (the index of the set directory maps it to a file and member).
  subroutine pdfset(parm, value)
    character(len=*), intent(in) :: parm(20)
    real(c_double), intent(inout) :: value(20)
    call kelvor_c_pdfset(parm, value, len(parm, kind=c_size_t))
  end subroutine

  ! Records a control word ("SILENT", "LOWKEY", ...).
  subroutine setzepparm(text)
    character(len=*), intent(in) :: text
    call kelvor_c_setzepparm(text, len(text, kind=c_size_t))
  end subroutine

end module kelvor
